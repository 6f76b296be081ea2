// The data generator. Masters first (tax codes, salespeople, items,
// customers), then the invoices in number and date order with their lines,
// each invoice with its money figures decided at once: the payment taken
// with it, a possible sales return, and the later payments. Receipts and
// returns are numbered in date order at the end, as the counters would have
// issued them, and the setup record takes the last numbers.
#include "seed/seed.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "data/command_options.h"
#include "data/data_files.h"
#include "data/pg_storage.h"
#include "data/record_manager.h"
#include "data/records.h"
#include "invoicing/money.h"
#include "ui/picture.h"

namespace inv {
namespace {

// ---------------------------------------------------------------------------
// Random numbers: xoshiro256**, seeded through splitmix64. Written out here
// (not <random>'s distributions) so that a seed gives the same data with
// every compiler and library.

uint64_t SplitMix(uint64_t& x) {
  // Advances the caller's variable, so repeated calls on one x give a sequence. The unsigned
  // arithmetic wraps, which is defined and needed here.
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The order of the draws is part of the generated data: a draw added, removed or moved in one
// phase changes the values that later draws of the same stream return, and with them the records
// for a given seed.
class Rng {
 public:
  // Multiplying by an odd constant maps different stream numbers to different start values for one
  // seed. The four words come from successive SplitMix calls, which cannot all return 0; an
  // all-zero state would give zeros for ever.
  Rng(uint64_t seed, uint64_t stream) {
    uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ULL);
    for (uint64_t& s : s_) s = SplitMix(x);
  }
  uint64_t Next() {
    // The result is taken from the state before it changes, and t must be saved before s_[1] is
    // altered three lines further on.
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, n).
  uint64_t Below(uint64_t n) {
    // Treats the draw as a fraction of 2^64 and keeps the whole part of the product: for n = 26, a
    // draw of 2^63 gives 13. It uses one draw whatever n is, and n = 0 gives 0.
    return static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  // Uniform in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi) {
    // Both ends can occur, which is why 1 is added: Range(1, 99) takes 0 to 98 from Below and
    // shifts it by 1. lo must not be above hi.
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo + 1)));
  }
  // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
  // and 1.0 does not occur.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uses one draw whether or not the answer is true. With p = 0 it is never true, with p = 1
  // always.
  bool Chance(double p) { return Unit() < p; }
  // Index in [0, n) favouring the low end: the first quarter gets about
  // half of the draws (a few customers and items make most of the trade).
  uint64_t Skewed(uint64_t n) {
    // Squaring pulls the fraction down: for n = 1000, u = 0.5 gives 250, so half of the draws end
    // below a quarter of n.
    double u = Unit();
    uint64_t k = static_cast<uint64_t>(static_cast<double>(n) * u * u);
    // Rounding in the product could reach n itself. n must be at least 1, since n - 1 wraps for 0.
    return k < n ? k : n - 1;
  }
  // The table's length comes from its type. The choice is uniform over the entries, so a text
  // listed twice is picked twice as often.
  template <class T, size_t N>
  const T& Pick(const T (&a)[N]) {
    return a[Below(N)];
  }

 private:
  // k must lie between 1 and 63, because a shift by 64 is undefined; the two uses are 7 and 45.
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

// Independent streams, so that changing one count leaves the others' data
// as it was.
enum Stream : uint64_t {
  // These numbers go into the seeding. A stream inserted in the middle renumbers those after it
  // and changes their data for each seed, so a new one belongs at the end.
  kTaxStream = 1,
  kSalesStream,
  kItemStream,
  kCustomerStream,
  kInvoiceStream
};

// ---------------------------------------------------------------------------
// Name tables. The company is a computer and office supply dealer in
// Columbus, Ohio; its customers live in the counties around.

const char* const kFirstNames[] = {
    "James",   "Mary",    "Robert",  "Patricia", "John",    "Jennifer", "Michael", "Linda",
    "David",   "Susan",   "William", "Karen",    "Richard", "Nancy",    "Joseph",  "Lisa",
    "Thomas",  "Betty",   "Charles", "Sandra",   "Daniel",  "Ashley",   "Matthew", "Donna",
    "Anthony", "Carol",   "Mark",    "Michelle", "Steven",  "Emily",    "Paul",    "Amanda",
    "Andrew",  "Melissa", "Kenneth", "Deborah",  "Kevin",   "Laura",    "Brian",   "Rebecca",
    "George",  "Sharon",  "Edward",  "Cynthia",  "Ronald",  "Kathleen", "Jason",   "Angela",
    "Ryan",    "Helen",   "Gary",    "Anna",     "Eric",    "Brenda",   "Peter",   "Ruth",
    "Frank",   "Julie",   "Scott",   "Diane",    "Raymond", "Joyce",    "Gregory", "Maria",
    "Samuel",  "Teresa",  "Harold",  "Gloria",   "Carl",    "Janet",    "Arthur",  "Grace"};

// A draw picks from this and the other name tables by position. Adding, removing or reordering
// entries therefore changes the data that a seed produces, even when the rest of the code stays
// the same.
const char* const kSurnames[] = {
    "Smith",    "Johnson",    "Williams",  "Brown",      "Jones",      "Garcia",    "Miller",
    "Davis",    "Rodriguez",  "Martinez",  "Hernandez",  "Lopez",      "Gonzalez",  "Wilson",
    "Anderson", "Thomas",     "Taylor",    "Moore",      "Jackson",    "Martin",    "Lee",
    "Perez",    "Thompson",   "White",     "Harris",     "Sanchez",    "Clark",     "Ramirez",
    "Lewis",    "Robinson",   "Walker",    "Young",      "Allen",      "King",      "Wright",
    "Scott",    "Torres",     "Nguyen",    "Hill",       "Flores",     "Green",     "Adams",
    "Nelson",   "Baker",      "Hall",      "Rivera",     "Campbell",   "Mitchell",  "Carter",
    "Roberts",  "Phillips",   "Evans",     "Turner",     "Parker",     "Collins",   "Edwards",
    "Stewart",  "Morris",     "Murphy",    "Cook",       "Rogers",     "Morgan",    "Peterson",
    "Cooper",   "Reed",       "Bailey",    "Bell",       "Gomez",      "Kelly",     "Howard",
    "Ward",     "Cox",        "Diaz",      "Richardson", "Wood",       "Watson",    "Brooks",
    "Bennett",  "Gray",       "James",     "Reyes",      "Cruz",       "Hughes",    "Price",
    "Myers",    "Long",       "Foster",    "Sanders",    "Ross",       "Morales",   "Powell",
    "Sullivan", "Russell",    "Ortiz",     "Jenkins",    "Gutierrez",  "Perry",     "Butler",
    "Barnes",   "Fisher",     "Henderson", "Coleman",    "Simmons",    "Patterson", "Jordan",
    "Reynolds", "Hamilton",   "Graham",    "Kim",        "Gonzales",   "Alexander", "Ramos",
    "Wallace",  "Griffin",    "West",      "Cole",       "Hayes",      "Chavez",    "Gibson",
    "Bryant",   "Ellis",      "Stevens",   "Murray",     "Ford",       "Marshall",  "Owens",
    "McDonald", "Harrison",   "Ruiz",      "Kennedy",    "Wells",      "Alvarez",   "Woods",
    "Mendoza",  "Castillo",   "Olson",     "Webb",       "Washington", "Tucker",    "Freeman",
    "Burns",    "Henry",      "Vasquez",   "Snyder",     "Simpson",    "Crawford",  "Jimenez",
    "Porter",   "Mason",      "Shaw",      "Gordon",     "Wagner",     "Hunter",    "Romero",
    "Hicks",    "Dixon",      "Hunt",      "Palmer",     "Robertson",  "Black",     "Holmes",
    "Stone",    "Meyer",      "Boyd",      "Mills",      "Warren",     "Fox",       "Rose",
    "Rice",     "Moreno",     "Schmidt",   "Patel",      "Ferguson",   "Nichols",   "Herrera",
    "Medina",   "Ryan",       "Fernandez", "Weaver",     "Daniels",    "Stephens",  "Gardner",
    "Payne",    "Kelley",     "Dunn",      "Pierce",     "Arnold",     "Tran",      "Spencer",
    "Peters",   "Hawkins",    "Grant",     "Hansen",     "Castro",     "Hoffman",   "Hart",
    "Elliott",  "Cunningham", "Knight",    "Bradley",    "Zimmerman",  "Quinn",     "Underwood",
    "Vaughn",   "Yates",      "Ingram",    "Oakley",     "Ivers",      "Xiong",     "Ulrich"};

const char* const kTrades[] = {
    "Plumbing",        "Dental Group", "Law Office",  "Auto Repair",  "Bakery",
    "Landscaping",     "Insurance",    "Realty",      "Printing",     "Animal Clinic",
    "Family Medicine", "Construction", "Hardware",    "Florist",      "Pharmacy",
    "Accounting",      "Architects",   "Electric",    "Roofing",      "Catering",
    "Coffee House",    "Books",        "Travel",      "Fitness",      "Music School",
    "Child Care",      "Tailors",      "Optical",     "Machine Shop", "Cabinetry",
    "Heating & Air",   "Chiropractic", "Photography", "Title Agency", "Pet Supply"};

const char* const kPlaces[] = {
    "Riverside", "Northside",   "Lakeview",    "Oak Hill", "Maple Grove",
    "Harbor",    "Summit",      "Valley",      "Pioneer",  "Heritage",
    "Eastgate",  "Westwood",    "Cedar Creek", "Parkway",  "Old Town",
    "Brookside", "Bluebird",    "Redwood",     "Keystone", "Fairview",
    "Greenleaf", "Silver Lake", "Stonebridge", "Sunrise",  "Willow Bend"};

// The repeats are weights: of eight entries two are empty, two "Inc." and two "LLC", so a quarter
// of the draws give each of these and an eighth each of the other two.
const char* const kCompanySuffixes[] = {"Inc.", "LLC", "Co.", "Ltd.", "", "", "Inc.", "LLC"};

const char* const kStreets[] = {
    "Maple Avenue",    "Oak Street",      "Elm Street",      "High Street",      "Main Street",
    "Park Avenue",     "Cedar Lane",      "Washington Blvd", "Lincoln Avenue",   "Church Street",
    "Mill Road",       "Lake Drive",      "Broad Street",    "Walnut Street",    "Sycamore Road",
    "Riverside Drive", "Spring Street",   "Market Street",   "Chestnut Street",  "Hillcrest Drive",
    "Front Street",    "Cherry Lane",     "Jefferson Ave",   "Sunset Boulevard", "Forest Drive",
    "Meadow Lane",     "Prospect Street", "Grove Street",    "Franklin Road",    "Dublin Road"};

// TaxCodes() files the first o_.taxcodes rows, so the order decides which counties a small data
// set has. Cities and customers refer to a row by its index; a new county goes at the end.
struct County {
  const char* code;
  const char* name;
  double rate;  // sales tax, percent
};

// The first county is the company's own.
const County kCounties[] = {
    {"FR", "Franklin County", 7.5},   {"DE", "Delaware County", 7.25},
    {"LI", "Licking County", 7.25},   {"FA", "Fairfield County", 6.75},
    {"PI", "Pickaway County", 7.25},  {"MA", "Madison County", 7.0},
    {"UN", "Union County", 7.0},      {"CU", "Cuyahoga County", 8.0},
    {"HA", "Hamilton County", 7.8},   {"SU", "Summit County", 6.75},
    {"MO", "Montgomery County", 7.5}, {"LU", "Lucas County", 7.75},
    {"BU", "Butler County", 6.5},     {"ST", "Stark County", 6.5},
    {"LO", "Lorain County", 6.5},     {"WA", "Warren County", 7.0},
    {"LA", "Lake County", 7.25},      {"ME", "Medina County", 7.0},
    {"CL", "Clark County", 7.25},     {"GR", "Greene County", 6.75},
};
// ValidateSeedOptions() limits the number of tax codes by this constant, and TaxCodes() then
// indexes the table without a check of its own.
static_assert(std::size(kCounties) == kMaxSeedTaxcodes);

// A city can be used only when its county is among those on file, so its customers' tax code has a
// record.
struct City {
  const char* name;
  const char* zip3;  // first three digits of its zip codes
  const char* area;  // telephone area code
  int county;        // index into kCounties
};

// The first six rows all lie in county 0, which is on file even with one tax code. Customers()
// takes half of its choices from the first six usable cities, so moving rows changes where the
// trade is concentrated.
const City kCities[] = {
    {"Columbus", "432", "614", 0},     {"Westerville", "430", "614", 0},
    {"Dublin", "430", "614", 0},       {"Grove City", "431", "614", 0},
    {"Hilliard", "430", "614", 0},     {"Reynoldsburg", "430", "614", 0},
    {"Delaware", "430", "740", 1},     {"Powell", "430", "614", 1},
    {"Newark", "430", "740", 2},       {"Granville", "430", "740", 2},
    {"Lancaster", "431", "740", 3},    {"Pickerington", "431", "614", 3},
    {"Circleville", "431", "740", 4},  {"London", "431", "740", 5},
    {"Marysville", "430", "937", 6},   {"Cleveland", "441", "216", 7},
    {"Lakewood", "441", "216", 7},     {"Parma", "441", "440", 7},
    {"Cincinnati", "452", "513", 8},   {"Norwood", "452", "513", 8},
    {"Akron", "443", "330", 9},        {"Cuyahoga Falls", "442", "330", 9},
    {"Dayton", "454", "937", 10},      {"Kettering", "454", "937", 10},
    {"Toledo", "436", "419", 11},      {"Sylvania", "435", "419", 11},
    {"Hamilton", "450", "513", 12},    {"Middletown", "450", "513", 12},
    {"Canton", "447", "330", 13},      {"Massillon", "446", "330", 13},
    {"Elyria", "440", "440", 14},      {"Lorain", "440", "440", 14},
    {"Mason", "450", "513", 15},       {"Lebanon", "450", "513", 15},
    {"Mentor", "440", "440", 16},      {"Painesville", "440", "440", 16},
    {"Medina", "442", "330", 17},      {"Wadsworth", "442", "330", 17},
    {"Springfield", "455", "937", 18}, {"Xenia", "453", "937", 19},
    {"Beavercreek", "454", "937", 19},
};

// The range of days applies to payments that come after the invoice, both ends included. Terms
// paid at the invoice have 0 and 0 here, and Invoices() uses a range of its own for what they
// leave unpaid.
struct Terms {
  const char* text;      // at most 10 characters, so the invoice keeps it whole
  bool at_invoice;       // paid when the invoice is raised
  int pay_min, pay_max;  // days until a later payment
};

// "2/10 Net30" fills the ten characters exactly, which is why it is written without the second
// blank.
const Terms kTerms[] = {
    {"Net 30", false, 14, 45}, {"Net 15", false, 6, 25}, {"2/10 Net30", false, 5, 14},
    {"Net 60", false, 30, 75}, {"COD", true, 0, 0},      {"Cash", true, 0, 0},
};
// Index values into kTerms, in the order of its rows; a row moved there must be moved here too.
enum { kNet30, kNet15, kTwoTen, kNet60, kCod, kCash };

// The first three fields together form the item's code. Prices may have three decimals, such as
// 4.795, and are kept in thousandths once stored.
struct Product {
  const char* pc;
  const char* sc;
  const char* cd;
  const char* desc;
  const char* unit;
  double rate;
  bool serial;  // hardware whose line notes carry a serial number
};

// The order is by demand: Invoices() picks items with Skewed(), which favours low positions, so
// the early rows sell most. With fewer than 50 items the rows at the end are left out.
const Product kProducts[] = {
    {"CP", "01", "DT-OFFICE", "Desktop PC, Office", "EA", 649.00, true},
    {"SU", "01", "TNR-BLK", "Toner Cartridge, Black", "EA", 79.95, false},
    {"SU", "03", "PAP-LTR", "Copy Paper, Letter", "BX", 42.50, false},
    {"SV", "01", "REP-HR", "Repair Labor", "HR", 75.00, false},
    {"AC", "02", "MSE-OPT", "Mouse, Optical", "EA", 14.95, false},
    {"CP", "03", "MON-22", "Monitor 22in LED", "EA", 139.95, true},
    {"SU", "02", "INK-BLK", "Ink Cartridge, Black", "EA", 24.99, false},
    {"AC", "01", "KBD-USB", "Keyboard, USB", "EA", 24.95, false},
    {"PR", "01", "LJ-MONO", "Laser Printer, Mono", "EA", 229.00, true},
    {"SU", "05", "ENV-10", "Envelopes #10, Box", "BX", 12.95, false},
    {"CP", "02", "NB-14", "Notebook 14in", "EA", 799.00, true},
    {"SU", "02", "INK-CLR", "Ink Cartridge, Color", "EA", 29.99, false},
    {"SV", "01", "ONSITE", "On-site Service Call", "EA", 95.00, false},
    {"AC", "03", "SRG-8", "Surge Protector 8-out", "EA", 19.95, false},
    {"SW", "01", "OFF-STD", "Office Suite License", "EA", 149.99, false},
    {"AC", "04", "USB-32", "USB Flash Drive 32GB", "EA", 9.95, false},
    {"SU", "06", "PEN-BLU", "Ballpoint Pens, Blue", "DZ", 4.795, false},
    {"PR", "02", "INK-AIO", "Inkjet All-in-One", "EA", 129.99, true},
    {"NW", "01", "RTR-AC", "Wireless Router", "EA", 119.00, true},
    {"SV", "02", "SETUP-PC", "PC Setup & Transfer", "EA", 129.00, false},
    {"SU", "05", "LBL-ADDR", "Address Labels 30-up", "PK", 18.49, false},
    {"AC", "05", "CBL-USB", "USB Cable 6ft", "EA", 6.49, false},
    {"CP", "01", "DT-PRO", "Desktop PC, Pro", "EA", 1099.00, true},
    {"SU", "01", "TNR-CLR", "Toner Set, Color", "EA", 189.00, false},
    {"AC", "02", "MSE-WRL", "Mouse, Wireless", "EA", 24.95, false},
    {"SW", "01", "AV-1YR", "Antivirus, 1 Year", "EA", 39.99, false},
    {"AC", "05", "CBL-HDMI", "HDMI Cable 6ft", "EA", 8.99, false},
    {"SV", "03", "TRAIN-HR", "Software Training", "HR", 60.00, false},
    {"NW", "02", "CBL-CAT6", "Patch Cable Cat6 10ft", "EA", 7.995, false},
    {"AC", "03", "UPS-650", "UPS Battery 650VA", "EA", 89.00, true},
    {"SU", "04", "RIB-DOT", "Printer Ribbon", "EA", 8.95, false},
    {"CP", "03", "MON-27", "Monitor 27in IPS", "EA", 289.00, true},
    {"AC", "01", "KBD-WRL", "Keyboard, Wireless", "EA", 39.95, false},
    {"SU", "06", "FLD-MAN", "Manila Folders, Box", "BX", 11.25, false},
    {"PR", "01", "LJ-COLOR", "Laser Printer, Color", "EA", 449.00, true},
    {"AC", "04", "HDD-2TB", "External Drive 2TB", "EA", 74.95, true},
    {"NW", "01", "SW-8", "Network Switch 8-port", "EA", 39.95, true},
    {"SW", "02", "ACC-PRO", "Accounting Software", "EA", 299.00, false},
    {"SV", "02", "NET-INST", "Network Installation", "HR", 85.00, false},
    {"CP", "02", "NB-15PRO", "Notebook 15in Pro", "EA", 1349.00, true},
    {"AC", "06", "HDS-USB", "Headset, USB", "EA", 34.95, false},
    {"SU", "03", "PAP-LGL", "Copy Paper, Legal", "BX", 49.75, false},
    {"SW", "02", "BKP-CLD", "Cloud Backup, 1 Year", "EA", 69.00, false},
    {"AC", "06", "CAM-HD", "Webcam HD", "EA", 49.95, false},
    {"SV", "03", "CLEAN", "Tune-up & Cleaning", "EA", 49.00, false},
    {"PR", "03", "DOT-9", "Dot Matrix Printer", "EA", 219.00, true},
    {"FU", "01", "DSK-60", "Computer Desk 60in", "EA", 249.00, false},
    {"FU", "01", "CHR-ERG", "Ergonomic Chair", "EA", 189.00, false},
    {"FU", "02", "FIL-4DR", "File Cabinet 4-drawer", "EA", 159.00, false},
    {"FU", "02", "SHF-5", "Bookcase 5-shelf", "EA", 89.95, false},
};

// The weights of kShipVia add up to 100 and are matched against a draw from 0 to 99. If the sum
// changed, the last entry would take up the difference.
struct ShipVia {
  const char* text;
  int weight;  // out of 100
};
const ShipVia kShipVia[] = {{"Pick up", 40},
                            {"UPS Ground", 30},
                            {"Our truck", 15},
                            {"FedEx 2Day", 10},
                            {"USPS Priority", 5}};
// Positions in kShipVia; the switch that works out the shipping charge relies on them.
enum { kPickUp, kUps, kTruck, kFedEx, kUsps };

const char* const kInvoiceRemarks[] = {"Thank you for your business!",
                                       "Deliver to loading dock",
                                       "Call before delivery",
                                       "Rush order",
                                       "Leave with front desk",
                                       "Back order to follow",
                                       "Installed on site",
                                       "Gift - no prices on slip"};

const char* const kReturnRemarks[] = {
    "Damaged in transit", "Wrong item shipped", "Defective on arrival",  "Customer changed mind",
    "Ordered by mistake", "Duplicate shipment", "Did not fit the space", "Not compatible"};

// Customers() compares these texts whole, with the trailing blank, to choose the form of the
// number that follows. A changed text must be changed there as well.
const char* const kAddress2[] = {"Suite ", "Apt ", "Unit ", "Floor ", "PO Box "};

// The company's own particulars.
const char* const kCompanyName = "Buckeye Business Systems";
const char* const kCompanyAddress = "1250 North High Street";
const char* const kCompanyCity = "Columbus";
const char* const kCompanyState = "OH";
const char* const kCompanyZip = "43201";
const char* const kCompanyPhone = "(614) 555-0100";

// ---------------------------------------------------------------------------

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parameters of one fixed type let callers mix int64_t values with plain literals, which std::min
// alone would refuse. If lo were above hi, the result would be hi.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Keeps ASCII letters only and drops digits, blanks and punctuation, so "Oak Hill" becomes
// "OAKHILL" and "McDonald" gives a code that starts with MCD. It does not depend on the locale.
std::string Upper(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= 'a' && c <= 'z')
      r += static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      r += c;
  return r;
}

// Customer codes: three letters of the name and a serial ("MIL004"); when
// those 999 are used up, two letters and four digits ("MI0412"), then one
// letter and five. Codes of one kind never meet codes of another.
class CodeMaker {
 public:
  // Tries the three forms in turn and returns an empty string when they are used up, which the
  // caller must check. A code has six characters in each form: 3 + 3, 2 + 4 or 1 + 5.
  std::string Make(std::string_view name) {
    std::string letters = Upper(name);
    while (letters.size() < 3) letters += 'X';
    std::string p3 = letters.substr(0, 3), p2 = letters.substr(0, 2), p1 = letters.substr(0, 1);
    // The counter moves only when a code is given out, so it stops at 999. The thousandth name
    // beginning with MIL falls through to the next form and becomes "MI0001" if no other MI prefix
    // has got there first.
    if (int& n = used_[p3]; n < 999) return fmt::format("{}{:03}", p3, ++n);
    if (int& n = used_[p2]; n < 9999) return fmt::format("{}{:04}", p2, ++n);
    if (int& n = used_[p1]; n < 99999) return fmt::format("{}{:05}", p1, ++n);
    return {};
  }

 private:
  // The last number used for each prefix. One map serves the three forms, as prefixes of different
  // lengths cannot be equal.
  std::unordered_map<std::string, int> used_;
};

// What the invoice loop needs to know of a customer.
struct CustomerInfo {
  // A small copy of what later phases need, kept for the whole run so that no customer record has
  // to be read back. Its position in customers_ identifies the customer in payments and returns.
  Text<6> code;
  // This and the next two are positions, not codes: in kTerms, kCounties and salespeople_.
  int16_t terms;
  int16_t county;
  int32_t salesperson;
  // Goes up by one with each cheque the customer writes, whether at the invoice or later, so the
  // numbers of one customer do not repeat.
  int32_t next_cheque;
  int32_t open_payment = -1;  // a later payment that may take in more invoices
  bool business;
};

// One payment: a cheque, cash or a charge, applied to up to three invoices
// of one customer. Each part becomes one receipt.
struct Payment {
  Date date;
  // Position in customers_.
  int32_t customer;
  // Cash, cheque and charge in this order, as the words stored in the invoice show.
  char mode;  // 'C', 'K', 'G'
  // 0 unless the mode is 'K'.
  int32_t cheque;
  // How many entries of the two arrays are in use; the rest are not initialised and must not be
  // read.
  int32_t parts = 0;
  int32_t invno[3];
  int64_t cents[3];
  // The amount of the whole cheque, summed over the parts in use.
  int64_t total() const {
    int64_t t = 0;
    for (int i = 0; i < parts; ++i) t += cents[i];
    return t;
  }
};

struct ReturnLine {
  Text<20> item;
  // Hundredths for quantity and discount, thousandths for the rate: qty 250 is 2.50, rate 4795 is
  // 4.795 and disc 500 is 5.00.
  int64_t qty, rate, disc;  // units of the decimals
};

// The lines are not held here but as a run in return_lines_, from first_line on. These are
// positions, so returns_ can be sorted without touching the lines.
struct Return {
  Date date;
  int32_t invno;
  int32_t customer;
  int32_t county;
  int64_t cents;
  int32_t remark;
  int32_t first_line, lines;
};

// Turns a failed write into an exception with the database's own message, which ends the run and
// reaches the user through Seed().
void Add(FileBase& f) {
  if (!f.add())
    throw SeedError(fmt::format("cannot write to {}: {}", f.def().table, f.db().error_text()));
}

// Creates the table only when it is reported as not found. Another error is passed on, so a file
// that exists but cannot be opened is not created anew.
void OpenOrCreate(FileBase& f) {
  int rc = f.open();
  if (rc == kFileNotFound) {
    f.create();
    rc = f.open();
  }
  if (rc != kOk) throw SeedError(fmt::format("cannot open {}: {}", f.def().table, ErrorText(rc)));
}

// Writes in transactions of a fixed number of records.
class Batch {
 public:
  // A size of 0 or less is raised to 1, which means a commit after each record. The first
  // transaction is open when the constructor returns.
  Batch(Database& db, int64_t every) : db_(db), every_(std::max<int64_t>(every, 1)) { Begin(); }
  void Wrote() {
    // Counts after the write, so a batch holds exactly every_ records and a new transaction is
    // ready for the next one.
    if (++n_ >= every_) {
      Commit();
      Begin();
    }
  }
  // Commits the last, possibly short, batch and opens no other. Wrote() must not be called after
  // it, as tx_ is then empty.
  void Finish() {
    Commit();
    tx_.reset();
  }

 private:
  void Begin() {
    // The old transaction object has to go first. emplace() evaluates its argument before it
    // destroys the old value, so without this line the next transaction would begin while the last
    // one still existed.
    tx_.reset();
    tx_.emplace(db_.transaction());
    if (!tx_->active())
      throw SeedError(fmt::format("cannot start a transaction: {}", db_.error_text()));
    n_ = 0;
  }
  void Commit() {
    if (!tx_->commit()) throw SeedError(fmt::format("cannot commit: {}", db_.error_text()));
  }
  Database& db_;
  int64_t every_;
  int64_t n_ = 0;
  // Optional so that one transaction can be ended and replaced by another in place.
  std::optional<Transaction> tx_;
};

// The first weekday on or after d.
Date NextWeekday(Date d) {
  // 6 is Saturday and 0 is Sunday, and both move on to Monday. The weekday is worked out once
  // before the changes, so only one of the two steps applies.
  int w = Weekday(d);
  if (w == 6) d.day += 2;
  if (w == 0) d.day += 1;
  return d;
}

std::string Phone(Rng& r, const char* area) {
  // Numbers below 1000 are filled with a zero: 100 gives 555-0100.
  return fmt::format("({}) 555-{:04}", area, r.Range(100, 9999));
}

// Each phase fills the record buffers in f_, writes them through Write() and leaves in memory what
// later phases need: lists of cities, salespeople, items and customers, then payments and returns.
// No record written earlier is read back to make these.
class Generator {
 public:
  Generator(DataFiles& f, const SeedOptions& o, SeedReport& rep) : f_(f), o_(o), rep_(rep) {}

  // The order matters. Invoices() draws from the lists that the first four phases fill, Receipts()
  // and Returns() need the payments and returns it collects, and Setup() stores the last numbers
  // those two gave out.
  void Run() {
    Batch batch(f_.db, o_.commit_every);
    // Points to a local object, so Write() works only while Run() is active.
    batch_ = &batch;
    TaxCodes();
    Salespeople();
    Items();
    Customers();
    Invoices();
    Receipts();
    Returns();
    Setup();
    batch.Finish();
    batch_ = nullptr;
  }

 private:
  // Adds the record that the caller has just put in the file's buffer. The count goes up only
  // after success, since Add() throws otherwise.
  void Write(FileBase& file) {
    Add(file);
    batch_->Wrote();
  }

  void TaxCodes() {
    for (int64_t i = 0; i < o_.taxcodes; ++i) {
      TAXRecord& t = f_.TAX;
      // The buffer is reused for each record; clearing it keeps fields of the previous one from
      // being carried over.
      t = TAXRecord{};
      t.CD = kCounties[i].code;
      t.COUNTYNM = kCounties[i].name;
      t.TAXRATE = kCounties[i].rate;
      Write(f_.TAXMST);
    }
    // Customers live in the cities of the counties on file.
    for (size_t c = 0; c < std::size(kCities); ++c)
      if (kCities[c].county < o_.taxcodes) cities_.push_back(static_cast<int>(c));
    rep_.taxcodes = o_.taxcodes;
  }

  void Salespeople() {
    // Each phase has its own generator object on its own stream, so how many numbers it draws does
    // not matter to the others.
    Rng r(o_.seed, kSalesStream);
    std::unordered_map<std::string, bool> used;
    for (int64_t i = 0; i < o_.salespeople; ++i) {
      std::string first, last, code;
      // New names are drawn on each attempt, so the code keeps matching the name. Attempts 0 to 50
      // use three initials, 51 to 60 a letter with two digits, and from 61 on a plain number.
      for (int attempt = 0;; ++attempt) {
        first = r.Pick(kFirstNames);
        last = r.Pick(kSurnames);
        // The middle initial appears in the code alone; the name is stored without it.
        char middle = static_cast<char>('A' + r.Below(26));
        code = fmt::format("{}{}{}", first[0], middle, last[0]);
        if (attempt > 50) code = fmt::format("{}{:02}", first[0], i % 100);  // crowded initials
        // Digits taken from i cannot meet a code that starts with a letter, and i differs for each
        // person, so the loop comes to an end.
        if (attempt > 60) code = fmt::format("{:03}", i);
        // Looking up a code enters it as false; it becomes true only when it is given to somebody.
        if (!used[code]) break;
      }
      used[code] = true;
      SLMRecord& s = f_.SLM;
      s = SLMRecord{};
      s.CD = code;
      // In capitals, as the salesperson form's name entry types it.
      s.NM = *ui::Picture::Upper(20).Normalize(first + " " + last);
      static const double kCommission[] = {2.5, 3.0, 4.0, 5.0, 6.5};
      s.COMMISSION = r.Pick(kCommission);
      // Taken from the record's field and not from the local string, so invoices carry the code
      // just as it is filed.
      salespeople_.push_back(s.CD);
      Write(f_.SLSMST);
    }
    rep_.salespeople = o_.salespeople;
  }

  void Items() {
    // Only variants use this generator. The first 50 items come straight from the table and are
    // the same for any seed.
    Rng r(o_.seed, kItemStream);
    const int64_t base = static_cast<int64_t>(std::size(kProducts));
    for (int64_t i = 0; i < o_.items; ++i) {
      // Goes round the table again and again: item 53 is row 3 in variant 1, with "-2" added to
      // its code.
      const Product& p = kProducts[i % base];
      const int64_t variant = i / base;  // 0: the product itself, then models Mk2, Mk3 ...
      ITMRecord& it = f_.ITM;
      it = ITMRecord{};
      std::string cd = p.cd, desc = p.desc;
      double rate = p.rate;
      if (variant > 0) {
        cd += fmt::format("-{}", variant + 1);
        std::string mark = fmt::format(" Mk{}", variant + 1);
        // The description is shortened, not the mark, to stay within 25 characters: "Toner
        // Cartridge, Black" has 22 and becomes "Toner Cartridge, Blac Mk2".
        desc = desc.substr(0, std::min(desc.size(), 25 - mark.size())) + mark;
        // A variant costs between 0.8 and 1.3 times the price in the table.
        rate = RoundToCents(p.rate * (0.8 + 0.5 * r.Unit()));
      }
      it.PC() = p.pc;
      it.SC() = p.sc;
      it.CD() = cd;
      it.DESC1 = desc;
      it.UNIT = p.unit;
      if (!it.RATE.set(rate)) throw SeedError("item rate out of range");
      // Needs the three parts of the code and the rate to be set already. The list has the same
      // order as kProducts, and an item counts as hourly when its unit starts with H, which only
      // "HR" does.
      items_.push_back({it.CDGRP, it.RATE.units, p.unit[0] == 'H', p.serial});
      Write(f_.ITMMST);
    }
    rep_.items = o_.items;
  }

  std::string CompanyName(Rng& r, const std::string& surname, int type, int city) {
    // The caller passes the position of the type in its own table: 3 is GOVT and 4 is EDUC, which
    // get names of public bodies. The other business types share the forms further down.
    switch (type) {
      case 3:
        return r.Chance(0.5) ? fmt::format("City of {}", kCities[city].name)
                             : fmt::format("{} Clerk", kCounties[kCities[city].county].name);
      case 4:
        return r.Chance(0.5) ? fmt::format("{} Elementary School", r.Pick(kPlaces))
                             : fmt::format("{} Public Library", kCities[city].name);
      default:
        break;
    }
    std::string name;
    // Three equally likely forms: a surname with a trade, a place with a trade, or two surnames.
    switch (r.Below(3)) {
      case 0:
        name = fmt::format("{} {}", surname, r.Pick(kTrades));
        break;
      case 1:
        name = fmt::format("{} {}", r.Pick(kPlaces), r.Pick(kTrades));
        break;
      default:
        name = fmt::format("{} & {}", surname, r.Pick(kSurnames));
        break;
    }
    std::string suffix = r.Pick(kCompanySuffixes);
    // The suffix is left out if the name, a blank and the suffix together would exceed 35
    // characters.
    if (!suffix.empty() && name.size() + 1 + suffix.size() <= 35) name += " " + suffix;
    return name;
  }

  void Customers() {
    Rng r(o_.seed, kCustomerStream);
    CodeMaker codes;
    // The position is the type used below: 0 to 2 are ordinary firms, 3 and 4 public bodies, and 5
    // a private person.
    static const char* const kTypes[] = {"RETL", "PROF", "CORP", "GOVT", "EDUC", "HOME"};
    customers_.reserve(static_cast<size_t>(o_.customers));
    for (int64_t i = 0; i < o_.customers; ++i) {
      CSTRecord& c = f_.CST;
      c = CSTRecord{};
      std::string first = r.Pick(kFirstNames), last = r.Pick(kSurnames);
      // Most customers are businesses near the company.
      int type =
          r.Chance(0.35) ? 5 : static_cast<int>(r.Below(10) < 8 ? r.Below(3) : 3 + r.Below(2));
      // 35 in 100 customers are private. Of the other 65, four fifths are ordinary firms, which
      // makes 52, and the remaining 13 are split between GOVT and EDUC.
      bool business = type != 5;
      // Half of the customers come from the first six usable cities. The other half is drawn from
      // the whole list, those six included.
      int city = r.Chance(0.5) ? cities_[r.Below(std::min<size_t>(6, cities_.size()))]
                               : cities_[r.Below(cities_.size())];
      std::string company = business ? CompanyName(r, last, type, city) : "";
      // Public bodies and private persons are coded by surname. With company names, each "City of
      // ..." would compete for the numbers under CIT.
      std::string code = codes.Make(business && type < 3 ? company : last);
      if (code.empty()) throw SeedError("ran out of customer codes");
      c.CD = code;
      c.TYPE = kTypes[type];
      c.NAME = first + " " + last;
      // Empty for a private person.
      c.CONM = company;
      c.ADD1 = fmt::format("{} {}", r.Range(10, 9899), r.Pick(kStreets));
      // Three in ten businesses and one in ten private customers get a second address line.
      // "Suite" and "Unit" numbers are built as floor times 100 plus 0 to 30, so floor 3 with 12
      // gives 312.
      if (r.Chance(business ? 0.3 : 0.1)) {
        std::string a2 = r.Pick(kAddress2);
        if (a2 == "PO Box ")
          c.ADD2 = fmt::format("{}{}", a2, r.Range(100, 9999));
        else if (a2 == "Apt ")
          c.ADD2 = fmt::format("{}{}{}", a2, r.Range(1, 12), "ABCD"[r.Below(4)]);
        else if (a2 == "Floor ")
          c.ADD2 = fmt::format("{}{}", a2, r.Range(2, 12));
        else
          c.ADD2 = fmt::format("{}{}", a2, r.Range(1, 4) * 100 + r.Range(0, 30));
      }
      c.CITY = kCities[city].name;
      c.STATE = "OH";
      c.ZIP = fmt::format("{}{:02}", kCities[city].zip3, r.Range(1, 99));
      int terms;
      if (business) {
        uint64_t t = r.Below(20);
        // Out of 20 businesses, 10 get Net 30, 3 Net 15, 2 the 2/10 terms, 1 Net 60 and 4 COD.
        terms = t < 10 ? kNet30 : t < 13 ? kNet15 : t < 15 ? kTwoTen : t < 16 ? kNet60 : kCod;
      } else {
        // Private customers pay cash in four cases of five.
        terms = r.Chance(0.8) ? kCash : kNet15;
      }
      c.TERMS = kTerms[terms].text;
      // The test stops at business, so a draw is used here only for private customers, three in
      // ten of whom have a work number.
      c.WRKPHONE = business || r.Chance(0.3) ? Phone(r, kCities[city].area) : "";
      c.HOMEPHONE = business ? "" : Phone(r, kCities[city].area);
      if (r.Chance(0.1)) c.REMARKS1 = "Prefers delivery in the morning";
      // Must follow the line above: for these two types it replaces the delivery remark.
      if (type == 3 || type == 4) c.REMARKS1 = "Purchase order required";
      CustomerInfo info;
      info.code = c.CD;
      info.terms = static_cast<int16_t>(terms);
      info.county = static_cast<int16_t>(kCities[city].county);
      info.salesperson = static_cast<int32_t>(r.Below(salespeople_.size()));
      info.next_cheque = static_cast<int32_t>(r.Range(1001, 8999));
      info.business = business;
      // The position gained here is the customer's number in the rest of the run. open_payment
      // still has its -1, so nothing can be joined yet.
      customers_.push_back(info);
      Write(f_.CSTMST);
    }
    rep_.customers = o_.customers;
  }

  // Adds a later payment of `cents` on `date` for invoice `invno` of
  // customer `cust`. Customers often pay several invoices with one cheque,
  // so the part may join the customer's open payment instead, when that is
  // dated on or after `earliest`.
  void LaterPayment(Rng& r, int32_t cust, int32_t invno, Date earliest, Date date, int64_t cents,
                    bool may_join) {
    CustomerInfo& c = customers_[cust];
    if (may_join && c.open_payment >= 0) {
      // This reference would not survive a growing payments_; the branch returns before anything
      // is appended.
      Payment& p = payments_[c.open_payment];
      // A part joins only if a slot is free, the cheque is not older than the invoice or return
      // allows, and the sum still fits the stored cheque amount. The random choice comes last, so
      // a draw is used only when joining is possible.
      if (p.parts < 3 && p.date.day >= earliest.day && p.mode == 'K' &&
          p.total() + cents <= Decimal<7, 2>::kMaxUnits && r.Chance(0.5)) {
        // The joined part takes on the date of the open cheque; the date passed in is not used.
        p.invno[p.parts] = invno;
        p.cents[p.parts] = cents;
        ++p.parts;
        return;
      }
    }
    Payment p;
    p.date = date;
    p.customer = cust;
    // Out of 20 payments, 17 are cheques, 2 charges and 1 cash.
    uint64_t m = r.Below(20);
    p.mode = m < 17 ? 'K' : m < 19 ? 'G' : 'C';
    p.cheque = p.mode == 'K' ? c.next_cheque++ : 0;
    p.invno[0] = invno;
    p.cents[0] = cents;
    p.parts = 1;
    payments_.push_back(p);
    // Stored as a position because payments_ may move when it grows. A charge or cash payment is
    // remembered too, but the mode test keeps others from joining it.
    c.open_payment = static_cast<int32_t>(payments_.size() - 1);
  }

  // Works through one invoice at a time: customer, lines, shipping and total, then deposit,
  // payment at once, return and later payments. The lines are written as they are drawn; the
  // invoice itself goes last because it holds the sums of all these steps.
  void Invoices() {
    Rng r(o_.seed, kInvoiceStream);
    const Date today = o_.today;
    // Invoices go out on weekdays over the three years up to today.
    std::vector<Date> days;
    int ty, tm, td;
    YmdFromDate(today, ty, tm, td);
    // Limiting the day to 28 gives a date that exists in any month and year, so the result can be
    // used unchecked. 30 November 2026 leads back to 28 November 2023.
    Date start = *DateFromYmd(ty - 3, tm, std::min(td, 28));
    // The start day is left out and today is included, if it is a weekday.
    for (Date d{start.day + 1}; d.day <= today.day; ++d.day)
      if (Weekday(d) != 0 && Weekday(d) != 6) days.push_back(d);
    if (days.empty()) days.push_back(today);

    struct Line {
      int32_t item;
      int64_t qty, rate, disc;
    };
    std::vector<Line> lines;
    INVRecord& inv = f_.INV;
    INIRecord& ini = f_.INI;
    for (int64_t k = 1; k <= o_.invoices; ++k) {
      // Spreads the numbers evenly over the days without going back in time. With 780 days and 200
      // invoices, number 1 gets day 0, number 2 day 3 and number 200 day 776. Multiplying before
      // dividing keeps the fraction from being lost.
      const Date date =
          days[static_cast<size_t>((k - 1) * static_cast<int64_t>(days.size()) / o_.invoices)];
      // Customers with low positions are chosen more often, so a few of them hold a large part of
      // the invoices.
      const int32_t cust = static_cast<int32_t>(r.Skewed(customers_.size()));
      CustomerInfo& c = customers_[cust];
      const Terms& terms = kTerms[c.terms];
      inv = INVRecord{};
      inv.INVNO = static_cast<int32_t>(k);
      inv.DATE = date;
      inv.CSTCD = c.code;
      // About 8 in 100 invoices ship to a customer drawn from the whole list; the others ship to
      // the buyer.
      inv.SHPCD = r.Chance(0.08) ? customers_[r.Below(customers_.size())].code : c.code;
      inv.SALEPERSON = salespeople_[r.Chance(0.8) ? static_cast<size_t>(c.salesperson)
                                                  : r.Below(salespeople_.size())];
      // Purchase order numbers go only to businesses that pay later, and to six in ten of their
      // invoices.
      if (c.business && !terms.at_invoice && r.Chance(0.6))
        inv.CSTPURNO = r.Chance(0.5) ? fmt::format("PO {}", r.Range(1000, 99999))
                                     : fmt::format("{}-{}", r.Range(10, 99), r.Range(100, 9999));
      uint64_t w = r.Below(100);
      // Walks along the running sum of weights until the draw is below it: 72 passes 40 and 70 but
      // not 85, which gives entry 2. The limit of 4 makes the last entry the remainder.
      int via = 0;
      for (int acc = 0; via < 4 && static_cast<int>(w) >= acc + kShipVia[via].weight; ++via)
        acc += kShipVia[via].weight;
      inv.SHPVIA = kShipVia[via].text;
      inv.TERMS = terms.text;
      // The tax follows the county of the buying customer, even when the goods go to another one.
      inv.TAXCD = kCounties[c.county].code;
      if (r.Chance(0.12)) inv.REMARKS = r.Pick(kInvoiceRemarks);

      // Lines, with their sub total as the line table sums it.
      lines.clear();
      // The range is symmetric about the average: 3 gives 1 to 5 lines. An average of 0 gives
      // invoices without lines and uses no draw.
      int64_t n = o_.lines_per_invoice == 0 ? 0 : r.Range(1, 2 * o_.lines_per_invoice - 1);
      double sub = 0;
      for (int64_t i = 0; i < n; ++i) {
        Line l;
        l.item = static_cast<int32_t>(r.Skewed(items_.size()));
        const ItemInfo& it = items_[l.item];
        // Quantities are in hundredths, so 100 is one piece. Six lines in ten are for a single
        // piece; the others have 2 to 12, or at most 4 when the price is 100.00 or more.
        if (it.hourly)
          l.qty = r.Range(2, 16) * 25;  // quarter hours, 0.50 to 4.00
        else
          l.qty = (r.Chance(0.6) ? 1 : r.Range(2, it.rate >= 100000 ? 4 : 12)) * 100;
        l.rate = it.rate;
        // Integer division drops what is below a cent: 4795 becomes 4315 after the discount and
        // then 4310, that is 4.31.
        if (r.Chance(0.05)) l.rate = it.rate * 9 / 10 / 10 * 10;  // 10% off, to the cent
        static const int64_t kDiscounts[] = {500, 1000, 250, 1500};
        // In hundredths of a percent, so 500 is 5 percent; about 12 lines in 100 have one.
        l.disc = r.Chance(0.12) ? r.Pick(kDiscounts) : 0;
        double amount = LineAmount(l.qty / 100.0, l.rate / 1000.0, l.disc / 100.0);
        if (sub + amount > 60000) {  // keep an invoice within what one cheque can pay
          // A line that would break the limit is first tried again with one piece.
          l.qty = 100;
          amount = LineAmount(1, l.rate / 1000.0, l.disc / 100.0);
          // If even that is too much, the invoice ends here with fewer lines than drawn. This line
          // has not been stored or written yet, so the sub total stays right.
          if (sub + amount > 60000) break;
        }
        sub += amount;
        lines.push_back(l);
        // The lines are written with the invoice number before the invoice record exists; both
        // follow within this pass of the loop.
        ini = INIRecord{};
        ini.INVNO = inv.INVNO;
        ini.ITMCDGRP = it.code;
        ini.QTY.units = l.qty;
        ini.RATE.units = l.rate;
        ini.DISC.units = l.disc;
        // A serial number belongs to one piece, so it is noted only for a quantity of exactly 1.
        if (it.serial && l.qty == 100 && r.Chance(0.6))
          ini.NOTE = fmt::format("S/N {}{}{}-{:06}", static_cast<char>('A' + r.Below(26)),
                                 static_cast<char>('A' + r.Below(26)), r.Range(10, 99),
                                 r.Range(0, 999999));
        Write(f_.INVITM);
        ++rep_.invoice_lines;
      }

      // Shipping and the invoice amount: (sub + shipping) + sub x rate / 100,
      // stored rounded to the cent.
      double ship = 0;
      // The kUps charge is 7.50 plus 2 percent of the sub total, up to 95.00 from 4375 on; kFedEx
      // adds 3 percent to 18.00, up to 180.00 from 5400 on. For a sub total of 1000 they give
      // 27.50 and 48.00. Goods picked up cost nothing to ship.
      switch (via) {
        case kUps:
          ship = RoundToCents(std::min(7.50 + sub * 0.02, 95.0));
          break;
        case kTruck:
          ship = sub > 500 ? 25.0 : 15.0;
          break;
        case kFedEx:
          ship = RoundToCents(std::min(18.0 + sub * 0.03, 180.0));
          break;
        case kUsps:
          ship = 9.45;
          break;
        default:
          break;
      }
      if (!inv.SHIPHAND.set(ship)) throw SeedError("shipping out of range");
      // Kept for the return further down, so goods are credited at the tax rate at which they were
      // sold.
      const double rate = kCounties[c.county].rate;
      if (!StoreInvoiceAmount(sub, inv.SHIPHAND, rate, inv.INVAMT))
        throw SeedError("invoice amount out of range");
      // From here on the money is in whole cents, which keeps the sums and comparisons below
      // exact.
      const int64_t amount = inv.INVAMT.units;

      // A deposit on some large orders of account customers.
      if (!terms.at_invoice && amount >= 150000 && r.Chance(0.2))
        inv.DEPOSIT.units = std::max<int64_t>(amount * 3 / 10 / 5000 * 5000, 5000);

      // The payment taken with the invoice (its receipt is dated the same day).
      int64_t paid_now = 0;
      // The deposit lowers what is left to pay but is not entered as a payment, so it gets no
      // receipt. It is 30 percent rounded down to a multiple of 50.00: 1849.00 gives 550.00.
      const int64_t due = amount - inv.DEPOSIT.units;
      if (due > 0 && (terms.at_invoice || r.Chance(0.06))) {
        // In 3 cases of 100 only about half is paid, rounded down to a multiple of 10.00: 189.90
        // gives 90.00. The minimum of one cent keeps a very small sum from becoming an empty
        // payment.
        paid_now = r.Chance(0.97) ? due : std::max<int64_t>(due / 2 / 1000 * 1000, 1);
        Payment p;
        p.date = date;
        p.customer = cust;
        uint64_t m = r.Below(10);
        // Out of 10 payments at the invoice, 4 are cash, 3 cheques and 3 charges.
        p.mode = m < 4 ? 'C' : m < 7 ? 'K' : 'G';
        p.cheque = p.mode == 'K' ? c.next_cheque++ : 0;
        p.invno[0] = inv.INVNO;
        p.cents[0] = paid_now;
        p.parts = 1;
        // Not made the customer's open payment, so later invoices cannot join it.
        payments_.push_back(p);
        // Holds the cheque number or, without a cheque, a word for the way of payment.
        inv.CHQNO = p.mode == 'C'   ? std::string("CASH")
                    : p.mode == 'G' ? std::string("CHARGE")
                                    : std::to_string(p.cheque);
      }

      // Now and then goods come back: a return of some of the lines, never
      // more than the invoice still owes.
      Date return_date{0};
      if (!lines.empty() && r.Chance(0.05) && today.day - date.day >= 2) {
        Return ret;
        ret.date = Date{date.day + static_cast<int32_t>(r.Range(2, 20))};
        // Goods cannot come back after the last day of the data, so a later date is moved to it.
        if (ret.date.day > today.day) ret.date = today;
        ret.invno = inv.INVNO;
        ret.customer = cust;
        ret.county = c.county;
        ret.remark = static_cast<int32_t>(r.Below(std::size(kReturnRemarks)));
        // Marks where this return's lines begin, both for reading them later and for taking them
        // off again if the return is dropped.
        ret.first_line = static_cast<int32_t>(return_lines_.size());
        double rsub = 0;
        // One line, chosen beforehand, is returned in any case, so a return is not empty; the
        // others have an even chance.
        size_t keep_one = r.Below(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
          if (i != keep_one && r.Chance(0.5)) continue;
          const Line& l = lines[i];
          // Whole quantities come back in part or in full: 300 gives 100, 200 or 300. A quantity
          // with a fraction, such as 2.50 hours, is taken whole.
          int64_t q = l.qty % 100 == 0 ? r.Range(1, l.qty / 100) * 100 : l.qty;
          return_lines_.push_back({items_[l.item].code, q, l.rate, l.disc});
          rsub += LineAmount(q / 100.0, l.rate / 1000.0, l.disc / 100.0);
        }
        ret.lines = static_cast<int32_t>(return_lines_.size()) - ret.first_line;
        Decimal<9, 2> net;
        // Only goods and tax go into the credit; the shipping charge is not passed on.
        if (!StoreReturnAmount(rsub, rate, net)) throw SeedError("return amount out of range");
        // Keeps payment, deposit and return together within the invoice amount. An invoice already
        // paid in full therefore cannot keep its return.
        if (net.units > 0 && paid_now + inv.DEPOSIT.units + net.units <= amount) {
          ret.cents = net.units;
          inv.AMTRET.units = net.units;
          returns_.push_back(ret);
          return_date = ret.date;
        } else {
          // Takes off the lines gathered for the dropped return, so the next one starts at the
          // same place and no lines without an owner remain.
          return_lines_.resize(static_cast<size_t>(ret.first_line));
        }
      }

      // Later payments: most pay the rest after their terms; some pay in two
      // parts, a few never; what falls due after today is still open.
      int64_t rest = due - paid_now - inv.AMTRET.units;
      int64_t paid_later = 0;
      // Two in 100 invoices with something left are not paid further. Nothing is left when the
      // payment at the invoice covered it.
      if (rest > 0 && !r.Chance(0.02)) {
        Date when{date.day + static_cast<int32_t>(r.Range(terms.pay_min, terms.pay_max))};
        // These customers paid only a part at the invoice and their terms give 0 days, so they get
        // 7 to 30 days for the rest.
        if (terms.at_invoice) when.day = date.day + static_cast<int32_t>(r.Range(7, 30));
        if (r.Chance(0.1)) when.day += static_cast<int32_t>(r.Range(20, 60));  // a late payer
        // The rest was worked out after the return, so its payment has to come after the return
        // too.
        if (return_date.day > 0 && when.day <= return_date.day)
          when.day = return_date.day + static_cast<int32_t>(r.Range(1, 10));
        // May add two days, which is why the comparison with today comes later.
        when = NextWeekday(when);
        // Seven in 100 pay in two parts, the first being half in whole dollars: 123.45 gives 61.00
        // now and 62.45 later.
        int64_t first = r.Chance(0.07) ? rest / 2 / 100 * 100 : rest;
        // Half of a rest below 2.00 rounds down to 0; it is then paid at once.
        if (first <= 0) first = rest;
        if (when.day <= today.day) {
          // The earliest date for a cheque this part may join: the invoice's own day, or the day
          // after a return. Without a return the second value is 1 and the invoice date wins.
          Date earliest{std::max(date.day, return_date.day + 1)};
          LaterPayment(r, cust, inv.INVNO, earliest, when, first, true);
          paid_later += first;
          if (first < rest) {
            Date second = NextWeekday(Date{when.day + static_cast<int32_t>(r.Range(20, 40))});
            if (second.day <= today.day) {
              // Not allowed to join, because the open payment may be the very cheque that holds
              // the first part.
              LaterPayment(r, cust, inv.INVNO, when, second, rest - first, false);
              paid_later += rest - first;
            }
          }
        }
      }
      // Equals the sum of the receipts that Receipts() will write for this invoice; deposit and
      // return have fields of their own.
      inv.AMTPAID.units = paid_now + paid_later;
      Write(f_.INVOICE);
      if (k == 1) rep_.first_date = date;
      rep_.last_date = date;
    }
    rep_.invoices = o_.invoices;
  }

  // Receipts in date order, numbered from 1; the parts of one payment get
  // consecutive numbers.
  void Receipts() {
    // Sorts positions instead of the payments themselves. The sort is stable, so payments of one
    // day keep the order in which they were made.
    std::vector<int32_t> order(payments_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return payments_[a].date.day < payments_[b].date.day;
    });
    RECRecord& rec = f_.REC;
    int32_t number = 0;
    for (int32_t i : order) {
      const Payment& p = payments_[i];
      for (int part = 0; part < p.parts; ++part) {
        rec = RECRecord{};
        rec.RECDNO = ++number;
        rec.DT = p.date;
        rec.CSTCD = customers_[p.customer].code;
        // Each part carries the total of the cheque beside its own share: one cheque for 100 and
        // 200 gives two receipts with 300 here and 100 and 200 in AMTRECD.
        rec.CHQAMT.units = p.total();
        // Left empty for cash and charge, where the invoice has a word instead.
        if (p.mode == 'K') rec.CHQNO = std::to_string(p.cheque);
        rec.INVNO = p.invno[part];
        rec.AMTRECD.units = p.cents[part];
        rec.CHK_CASH = std::string(1, p.mode);
        Write(f_.RECD);
      }
    }
    rep_.receipts = number;
    rep_.payments = static_cast<int64_t>(payments_.size());
    // Saved for Setup(); 0 when there were no payments.
    last_receipt_ = number;
    payments_.clear();
    // Gives the memory back before the next phase. The open_payment positions of the customers are
    // meaningless from here on, so LaterPayment() must not be called again.
    payments_.shrink_to_fit();
  }

  void Returns() {
    // Only the returns are reordered; first_line still points to the right lines because
    // return_lines_ stays as it is.
    std::stable_sort(returns_.begin(), returns_.end(),
                     [](const Return& a, const Return& b) { return a.date.day < b.date.day; });
    int32_t number = 0;
    for (const Return& ret : returns_) {
      ++number;
      SRERecord& s = f_.SRE;
      s = SRERecord{};
      s.SRNO = number;
      s.DT = ret.date;
      s.CSTCD = customers_[ret.customer].code;
      s.TAXCD = kCounties[ret.county].code;
      s.INVNO = ret.invno;
      s.REMARK = kReturnRemarks[ret.remark];
      s.SREAMT.units = ret.cents;
      // The lines take the return's new number and are written before the return itself, as with
      // invoices.
      for (int32_t i = ret.first_line; i < ret.first_line + ret.lines; ++i) {
        const ReturnLine& l = return_lines_[i];
        SLIRecord& li = f_.SLI;
        li = SLIRecord{};
        li.SRNO = number;
        li.ITMCDGRP = l.item;
        li.QTY.units = l.qty;
        li.RATE.units = l.rate;
        li.DISC.units = l.disc;
        Write(f_.SRETITM);
        ++rep_.return_lines;
      }
      Write(f_.SRETURN);
    }
    rep_.returns = number;
    last_return_ = number;
  }

  // The company setup, with the last numbers issued and the default header
  // and footer lines; and the routing configuration's one record.
  void Setup() {
    PRMRecord& p = f_.PRM;
    p = PRMRecord{};
    p.CONM = kCompanyName;
    p.ADD1 = kCompanyAddress;
    p.CITY = kCompanyCity;
    p.STATE = kCompanyState;
    p.ZIP = kCompanyZip;
    p.PHONENO = kCompanyPhone;
    // Invoices are numbered from 1 without gaps, so their count is also the last number.
    p.INVNO = static_cast<int32_t>(o_.invoices);
    p.RECDNO = last_receipt_;
    p.SRNO = last_return_;
    p.FIN_RATE = 2;
    FillDefaultHeaderFooter(p);
    Write(f_.PRMMST);
    // A table that has handed out record numbers before would put the setup elsewhere, and the run
    // is stopped in that case.
    if (f_.PRMMST.record_number() != 1)
      throw SeedError("the company setup did not become record 1 of PRMMST");

    // The routing configuration is not among the tables searched for existing data, so a record
    // may be there already; it is then kept.
    if (!f_.QV5CNFG.get_number(1)) {
      f_.QV5CNFG.clear();
      Write(f_.QV5CNFG);
    }
  }

  // What an invoice line needs of an item, in the same order as the item records. The rate is the
  // stored one, so the line and the item agree to the last decimal.
  struct ItemInfo {
    Text<20> code;
    int64_t rate;  // units of 0.001
    bool hourly;
    bool serial;
  };

  DataFiles& f_;
  // A reference, like the other two, so the options must outlive the generator.
  const SeedOptions& o_;
  SeedReport& rep_;
  // Set only during Run().
  Batch* batch_ = nullptr;
  // Positions in kCities whose county is on file.
  std::vector<int> cities_;
  std::vector<Text<3>> salespeople_;
  std::vector<ItemInfo> items_;
  std::vector<CustomerInfo> customers_;
  std::vector<Payment> payments_;
  std::vector<Return> returns_;
  // Lines of all kept returns one after another; each return owns one unbroken run.
  std::vector<ReturnLine> return_lines_;
  int32_t last_receipt_ = 0, last_return_ = 0;
};

// Where the data goes, for messages.
std::string Where(const DataSource& source) {
  return source.on_server() ? std::string("the database on the server") : source.dir.string();
}

// Records already in the ten application files ("" when none, or when
// there is no database yet).
std::string ExistingData(const DataSource& source) {
  // Leaves before a DataFiles object is made, so a directory without a database is not touched by
  // the check.
  if (!source.on_server() && !std::filesystem::exists(source.dir / "invoice.db")) return "";
  DataFiles f(source);
  if (!f.db.ok())
    throw SeedError(
        fmt::format("cannot open the data in {}: {}", Where(source), f.db.error_text()));
  std::string found;
  for (FileBase* file : f.application_files()) {
    // A table that cannot be opened counts as empty, for instance when it has not been created
    // yet.
    if (file->open() != kOk) continue;
    int64_t n = file->count();
    // Builds a list for the message, with a comma before each entry but the first.
    if (n > 0) found += fmt::format("{}{} {}", found.empty() ? "" : ", ", n, file->def().table);
    file->close();
  }
  return found;
}

// Removes the data: the database file, or on a server every record of the
// thirteen tables (their numbers start again at 1).
void RemoveDatabase(const DataSource& source) {
  // Only tables that exist are named, as TRUNCATE fails on a missing one, and they go into one
  // statement, so either all are emptied or none.
  if (source.on_server()) {
    DataFiles f(source);
    std::string tables;
    for (const FileDef* def : AllFiles())
      if (f.db.backend().table_exists(*def) == kOk)
        tables += (tables.empty() ? "" : ", ") + PgIdent(def->table);
    if (!tables.empty() &&
        static_cast<PgStorage&>(f.db.backend()).exec("TRUNCATE " + tables + " RESTART IDENTITY") !=
            kOk)
      throw SeedError("cannot empty the database: " + f.db.backend().last_message());
    return;
  }
  const std::filesystem::path& dir = source.dir;
  // The side files of SQLite must go too, since a log left beside a new database would not belong
  // to it. A missing file is no error for remove().
  for (const char* name :
       {"invoice.db", "invoice.db-wal", "invoice.db-shm", "invoice.db-journal"}) {
    std::error_code ec;
    std::filesystem::remove(dir / name, ec);
    if (ec)
      throw SeedError(fmt::format("cannot remove {}: {}", (dir / name).string(), ec.message()));
  }
}

}  // namespace

// A fixed day and not the clock, so the default data does not move with the date on which the
// program is run.
Date DefaultSeedToday() { return *DateFromYmd(2026, 11, 30); }

// A negative count or a day of 0 means that the value was not given. With 200 invoices this yields
// 25 customers, 30 items, 4 salespeople and 5 tax codes. Applying it twice changes nothing, as a
// filled value is no longer negative.
SeedOptions DerivedCounts(const SeedOptions& in) {
  SeedOptions o = in;
  const int64_t n = std::max<int64_t>(o.invoices, 0);
  if (o.customers < 0) o.customers = Clamp(n / 8, 10, 100'000);
  if (o.items < 0) o.items = Clamp(n / 10, 30, 10'000);
  if (o.salespeople < 0) o.salespeople = Clamp(3 + n / 25'000, 4, 40);
  if (o.taxcodes < 0) o.taxcodes = Clamp(5 + n / 100'000, 5, kMaxSeedTaxcodes);
  if (o.today.day == 0) o.today = DefaultSeedToday();
  return o;
}

// Checks the values after the defaults are filled in and returns the first complaint, or "" if
// there is none.
std::string ValidateSeedOptions(const SeedOptions& in) {
  SeedOptions o = DerivedCounts(in);
  struct Check {
    const char* name;
    int64_t value, lo, hi;
  };
  // The four master tables need at least one record, because the generator picks from their lists
  // by position. Invoices and lines may be 0.
  const Check checks[] = {
      {"invoices", o.invoices, 0, kMaxSeedInvoices},
      {"customers", o.customers, 1, kMaxSeedCustomers},
      {"items", o.items, 1, kMaxSeedItems},
      {"salespeople", o.salespeople, 1, kMaxSeedSalespeople},
      {"taxcodes", o.taxcodes, 1, kMaxSeedTaxcodes},
      {"lines-per-invoice", o.lines_per_invoice, 0, kMaxSeedLinesPerInvoice},
  };
  for (const Check& c : checks)
    if (c.value < c.lo || c.value > c.hi)
      return fmt::format("--{} must be between {} and {} (got {})", c.name, c.lo, c.hi, c.value);
  int y, m, d;
  YmdFromDate(o.today, y, m, d);
  if (y < 1900) return "--today must be a date from 1900 on";
  return "";
}

// Checks the options, makes sure that existing data may be replaced, opens the tables and runs the
// generator. Failures raised as SeedError are returned in the report's error text, and ok is set
// only after the last step.
SeedReport Seed(const DataSource& source, const SeedOptions& in) {
  const std::filesystem::path& dir = source.dir;
  SeedReport rep;
  const auto started = std::chrono::steady_clock::now();
  if (std::string e = ValidateSeedOptions(in); !e.empty()) {
    rep.error = e;
    return rep;
  }
  const SeedOptions o = DerivedCounts(in);
  try {
    std::error_code ec;
    // Tested on its own so that a plain file in the way gets a message that says so.
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
      throw SeedError(fmt::format("{} is not a directory", dir.string()));
    std::filesystem::create_directories(dir, ec);
    if (ec) throw SeedError(fmt::format("cannot create {}: {}", dir.string(), ec.message()));
    std::string found;
    try {
      // The files opened for this check are closed again when the function returns, before
      // anything is removed or opened anew.
      found = ExistingData(source);
    } catch (const SeedError& e) {
      if (!o.force) throw SeedError(fmt::format("{}; use --force to replace it", e.what()));
      // With force, data that cannot be read is treated like data that is there, so the removal
      // below takes place.
      found = "an unreadable database";
    }
    // A database that exists without records is filled as it is; only one with content needs force
    // and is emptied first.
    if (!found.empty()) {
      if (!o.force)
        throw SeedError(fmt::format("{} already holds data ({}); use --force to replace it",
                                    Where(source), found));
      RemoveDatabase(source);
    }
    DataFiles f(source);
    Database& db = f.db;
    if (!db.ok())
      throw SeedError(
          fmt::format("cannot open the data in {}: {}", Where(source), db.error_text()));
    // Before the bulk load, which is given the definitions of these tables.
    for (FileBase* file : f.application_files()) OpenOrCreate(*file);
    OpenOrCreate(f.QV5CNFG);
    // Written by this station alone: the keys with duplicates are built
    // once at the end instead of record by record, in a larger page cache.
    std::vector<const FileDef*> loaded;
    for (FileBase* file : f.application_files()) loaded.push_back(&file->def());
    BulkLoad load = db.bulk_load(loaded);
    Generator(f, o, rep).Run();
    // Comes after the generator has committed its last batch. The data counts as complete only
    // when the keys are built.
    if (int rc = load.finish(); rc != kOk)
      throw SeedError(fmt::format("cannot build the keys: {}", ErrorText(rc)));
    rep.ok = true;
  } catch (const SeedError& e) {
    rep.error = e.what();
  } catch (const std::bad_alloc&) {
    rep.error = "not enough memory";
  }
  // Measured for failed runs too, except those refused for their options.
  rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return rep;
}

// ---------------------------------------------------------------------------
// Command line.

namespace {

// Parses a whole number; "" on success, else the complaint.
std::string ParseCount(const std::string& option, const std::string& text, int64_t lo, int64_t hi,
                       int64_t& out) {
  // Written to the caller's variable only at the end, so a refused text leaves the old value in
  // place.
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // Must come before the range test. For "12x" reading stops before the end, which is caught here;
  // a number with too many digits is read to its end and gets the range message instead.
  if (text.empty() || ec == std::errc::invalid_argument || p != end)
    return fmt::format("{}: '{}' is not a whole number", option, text);
  if (ec == std::errc::result_out_of_range || v < lo || v > hi)
    return fmt::format("{}: {} is out of range ({} to {})", option, text, lo, hi);
  out = v;
  return "";
}

}  // namespace

// The six placeholders are filled in order from the same limits that the parser checks. The
// defaults are plain text and have to be kept in step with DerivedCounts().
std::string SeedUsage() {
  return fmt::format(
      "Usage: invoice-seed --data DIR [options]\n"
      "\n"
      "Fills the data directory DIR with invented but consistent business data for\n"
      "Torven Invoice: customers, items, salespeople, tax codes, invoices with their\n"
      "lines, receipts, sales returns and the company setup. Amounts, paid and\n"
      "returned figures and the document counters agree with one another as the\n"
      "program itself would have written them. The same options always give the\n"
      "same data.\n"
      "\n"
      "Options:\n"
      "  --data DIR              data directory to fill; created when missing (required\n"
      "                          unless --database is given)\n"
      "  --database URI          fill this PostgreSQL database instead (a libpq URI; the\n"
      "                          password in ~/.pgpass); INVOICE_DATABASE is not read\n"
      "  --invoices N            number of invoices, 0 to {} (default 200)\n"
      "  --customers N           number of customers, 1 to {}\n"
      "                          (default: invoices / 8, at least 10, at most 100000)\n"
      "  --items N               number of items, 1 to {}\n"
      "                          (default: invoices / 10, at least 30, at most 10000)\n"
      "  --salespeople N         number of salespeople, 1 to {}\n"
      "                          (default: 3 + invoices / 25000, at least 4, at most 40)\n"
      "  --taxcodes N            number of tax codes (counties), 1 to {}\n"
      "                          (default: 5 + invoices / 100000, at least 5)\n"
      "  --lines-per-invoice N   average lines of an invoice, 0 to {}; each invoice\n"
      "                          gets 1 to 2N-1 lines (default 3)\n"
      "  --seed S                seed of the random choices, a whole number (default 1)\n"
      "  --today MM/DD/YY        last day of the data; the invoices spread over the\n"
      "                          three years up to it (default 11/30/26)\n"
      "  --force                 replace the data DIR already holds (no station may be\n"
      "                          using it); without it such a directory is refused\n"
      "  --quiet                 print nothing but errors\n"
      "  --help                  show this text\n"
      "An option's value follows it as the next argument or after \"=\"\n"
      "(--invoices=500); a long option may be shortened to a prefix that names no\n"
      "other (--inv 500).\n"
      "\n"
      "Example: invoice-seed --data demo --invoices 200\n",
      kMaxSeedInvoices, kMaxSeedCustomers, kMaxSeedItems, kMaxSeedSalespeople, kMaxSeedTaxcodes,
      kMaxSeedLinesPerInvoice);
}

// Turns the arguments into a command and stops at the first problem, leaving its message in error.
// Values are checked one by one as they are read, then missing options, then the options together.
SeedCommand ParseSeedCommandLine(const std::vector<std::string>& args) {
  SeedCommand cmd;
  // Positions in defs below; the two lists must keep the same order.
  enum {
    kHelp,
    kForce,
    kQuiet,
    kData,
    kInvoices,
    kCustomers,
    kItems,
    kSalespeople,
    kTaxcodes,
    kLines,
    kSeed,
    kToday,
    kDatabase
  };
  const std::vector<OptionDef> defs = {
      {"help", false, 'h'}, {"force", false},
      {"quiet", false},     {"data", true},
      {"invoices", true},   {"customers", true},
      {"items", true},      {"salespeople", true},
      {"taxcodes", true},   {"lines-per-invoice", true},
      {"seed", true},       {"today", true},
      {"database", true},
  };
  ParsedOptions parsed = ParseOptions(args, defs);
  bool have_dir = false;
  SeedOptions& o = cmd.options;
  for (const CommandOption& opt : parsed.options) {
    // Messages give the full name, even if the user typed a shortened one.
    const std::string name = std::string("--") + defs[opt.def].name;
    const std::string& value = opt.value;
    // Stores "" on success. It cannot wipe out an earlier complaint, since the loop returns as
    // soon as there is one.
    auto count = [&](int64_t lo, int64_t hi, int64_t& out) {
      cmd.error = ParseCount(name, value, lo, hi, out);
    };
    switch (opt.def) {
      case kHelp:
        cmd.help = true;
        break;
      case kForce:
        o.force = true;
        break;
      case kQuiet:
        cmd.quiet = true;
        break;
      case kData:
        if (value.empty())
          cmd.error = "--data needs a directory";
        else
          cmd.dir = value;
        have_dir = true;
        break;
      case kDatabase:
        cmd.database = value;
        cmd.error = value.empty() ? "--database needs a connection URI (postgresql://...)"
                                  : ConnectionUriProblem(value);
        // Puts the option's name before either complaint.
        if (!cmd.error.empty()) cmd.error = "--database: " + cmd.error;
        break;
      case kInvoices:
        count(0, kMaxSeedInvoices, o.invoices);
        break;
      case kCustomers:
        count(1, kMaxSeedCustomers, o.customers);
        break;
      case kItems:
        count(1, kMaxSeedItems, o.items);
        break;
      case kSalespeople:
        count(1, kMaxSeedSalespeople, o.salespeople);
        break;
      case kTaxcodes:
        count(1, kMaxSeedTaxcodes, o.taxcodes);
        break;
      case kLines:
        count(0, kMaxSeedLinesPerInvoice, o.lines_per_invoice);
        break;
      // Read as unsigned, so the seed may use the full 64 bits, which ParseCount() with its signed
      // values cannot offer.
      case kSeed: {
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || ec != std::errc() || p != value.data() + value.size())
          cmd.error =
              fmt::format("--seed: '{}' is not a whole number from 0 to {}", value, UINT64_MAX);
        else
          o.seed = v;
        break;
      }
      case kToday: {
        std::optional<Date> d = ParseDate(value);
        // A day of 0 stands for "not given" in DerivedCounts() and would be replaced by the
        // default without a word, so it is refused here.
        if (!d || d->day == 0)
          cmd.error = fmt::format("--today: '{}' is not a date (mm/dd/yy)", value);
        else
          o.today = *d;
        break;
      }
    }
    if (!cmd.error.empty()) return cmd;
  }
  // Looked at after the loop, so a bad value among the options read is reported before a mistake
  // in the form of the line.
  switch (parsed.error) {
    case ParsedOptions::Error::kNone:
      break;
    case ParsedOptions::Error::kUnknown:
      cmd.error = fmt::format("unknown option '{}' (see --help)", parsed.offending);
      return cmd;
    case ParsedOptions::Error::kAmbiguous:
      cmd.error = fmt::format("ambiguous option '{}' (see --help)", parsed.offending);
      return cmd;
    case ParsedOptions::Error::kMissingValue:
      cmd.error = fmt::format("{} needs a value", parsed.offending);
      return cmd;
    case ParsedOptions::Error::kUnexpectedValue:
      cmd.error = fmt::format("{} takes no value", parsed.offending);
      return cmd;
  }
  if (!parsed.operands.empty()) {
    cmd.error = fmt::format("unexpected argument '{}' (see --help)", parsed.operands[0]);
    return cmd;
  }
  // Comes before the check for a directory, so help can be asked for on its own.
  if (cmd.help) return cmd;
  // A database on a server needs no data directory; the current one stands in for it.
  if (!have_dir && !cmd.database.empty()) {
    std::error_code ec;
    cmd.dir = std::filesystem::current_path(ec);
    have_dir = true;
  }
  if (!have_dir) {
    cmd.error = "--data DIR is required (see --help)";
    return cmd;
  }
  // Repeats the limits on the counts and adds the check of the year; "" means that the command can
  // be run.
  cmd.error = ValidateSeedOptions(cmd.options);
  return cmd;
}

std::string FormatSeedReport(const std::filesystem::path& dir, const SeedReport& r) {
  std::string s = fmt::format("invoice-seed: filled {} in {:.2f} s\n", dir.string(), r.seconds);
  s += fmt::format("  customers      {:>9}\n", r.customers);
  s += fmt::format("  items          {:>9}\n", r.items);
  s += fmt::format("  salespeople    {:>9}\n", r.salespeople);
  s += fmt::format("  tax codes      {:>9}\n", r.taxcodes);
  // Without invoices there are no dates and no number range to print.
  if (r.invoices > 0)
    s += fmt::format("  invoices       {:>9}  numbers 1 to {}, dated {} to {}\n", r.invoices,
                     r.invoices, FormatDate(r.first_date), FormatDate(r.last_date));
  else
    s += fmt::format("  invoices       {:>9}\n", r.invoices);
  s += fmt::format("  invoice lines  {:>9}\n", r.invoice_lines);
  // Receipts can outnumber payments, because a cheque for three invoices gives three receipts.
  s += fmt::format("  receipts       {:>9}  from {} payments\n", r.receipts, r.payments);
  s += fmt::format("  sales returns  {:>9}  with {} lines\n", r.returns, r.return_lines);
  return s;
}

}  // namespace inv
