// Placeholder until the start-up procedure lands.
int main() { return 0; }
