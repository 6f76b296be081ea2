// Placeholder until the data generator lands.
int main() { return 0; }
