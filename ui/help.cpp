// Reading the help file and showing a topic in its window.
#include "ui/help.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "data/cp437.h"
#include "ui/console.h"
#include "ui/window.h"

namespace inv::ui {

namespace {

// Relies on Linux's /proc. If the link cannot be read the result is empty, and FindHelpFile() then
// skips the look beside the program.
std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::string Upper(std::string_view s) {
  std::string out(s);
  // std::toupper() is undefined for negative values, which bytes above 0x7F would be where char is
  // signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The id of a topic line "[ID]", or "" when the line is not one.
std::string TopicId(std::string_view line) {
  // Only trailing blanks are forgiven; an indented "[ID]" stays ordinary text.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
    line.remove_suffix(1);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return "";
  std::string_view id = line.substr(1, line.size() - 2);
  // A bracketed remark such as "[see below]" contains a blank and so remains text instead of
  // ending the topic.
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return "";
  return Upper(id);
}

constexpr int kHelpRows = 21;
constexpr int kHelpCols = 78;
// A frame column and a blank column on each side leave 78 - 4 = 74 columns, with text starting in
// window column 3.
constexpr int kTextCols = kHelpCols - 4;
constexpr int kTextRows = kHelpRows - 2;
constexpr uint8_t kHelpColour = 0x70;

}  // namespace

std::filesystem::path FindHelpFile(const std::filesystem::path& name) {
  // An empty variable counts as unset. A set one is returned unchecked, so a wrong path only shows
  // later, as file_read staying false.
  if (const char* env = std::getenv(kHelpFileVariable); env && *env) return env;
  if (name.is_absolute()) return name;
  std::filesystem::path dir = ProgramDirectory();
  std::error_code ec;
  // Passing ec makes a failed lookup answer false instead of throwing.
  if (!dir.empty() && std::filesystem::is_regular_file(dir / name, ec)) return dir / name;
  return name;
}

HelpTopic ReadHelpTopic(const std::filesystem::path& file, std::string_view id) {
  HelpTopic topic;
  std::ifstream in(file);
  if (!in) return topic;
  topic.file_read = true;
  std::string wanted = Upper(id);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string tid = TopicId(line);
    if (!tid.empty()) {
      // The next topic line ends the search, so when an id occurs twice the first one wins.
      if (inside) break;
      inside = tid == wanted;
      topic.found = topic.found || inside;
      continue;
    }
    if (inside) topic.lines.push_back(Utf8ToCp437(line));
  }
  // This drops the blank lines that separate a topic from the next one; blank lines inside the
  // text stay.
  while (!topic.lines.empty() && topic.lines.back().find_first_not_of(' ') == std::string::npos)
    topic.lines.pop_back();
  return topic;
}

std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) indent = 0;
    // Capping the indentation at half the width leaves room for text on every continued line,
    // however deep the original was indented.
    indent = std::min<size_t>(indent, width / 2);
    while (static_cast<int>(line.size()) > width) {
      // The search starts at index width itself, so a word that ends exactly at the margin still
      // fits.
      size_t cut = line.rfind(' ', width);
      // A blank inside the indentation must not be the break: the rest would be rebuilt with the
      // same indentation and the loop would never get shorter. The line is cut hard at width
      // instead.
      if (cut == std::string::npos || cut <= indent) cut = width;
      out.push_back(line.substr(0, cut));
      size_t next = line.find_first_not_of(' ', cut);
      line = std::string(indent, ' ') + (next == std::string::npos ? "" : line.substr(next));
    }
    out.push_back(line);
  }
  return out;
}

void Console::help(const std::string& id) {
  std::string topic_id = id.empty() ? kKeysTopic : id;
  std::filesystem::path file =
      FindHelpFile(help_file_.empty() ? std::filesystem::path("INVOICE.HLP") : help_file_);
  HelpTopic topic = ReadHelpTopic(file, topic_id);
  std::vector<std::string> lines;
  if (!topic.file_read) {
    lines = {"The help file cannot be read:", Utf8ToCp437(file.string()), "",
             "Set INVOICE_HELP to the help file, or put INVOICE.HLP", "beside the program."};
  } else if (!topic.found) {
    lines = {"There is no help on \"" + topic_id + "\" in the help file."};
  } else {
    lines = WrapLines(topic.lines, kTextCols);
  }

  // The idle procedure must not draw over the help window.
  auto idle = idle_;
  idle_ = nullptr;
  int saved_row = cursor_row_, saved_col = cursor_col_;
  {
    // The enclosing block ends the window's life before the idle procedure and the cursor are put
    // back.
    Window w(*this, kHelpRows, kHelpCols, 0, 0, kHelpColour);
    w.frame(Frame::kDouble);
    std::string title = " Help: " + topic_id + " ";
    w.text(1, (kHelpCols - static_cast<int>(title.size())) / 2 + 1, title);
    const std::string legend = " Up Down PgUp PgDn: scroll   Esc: back ";
    w.text(kHelpRows, (kHelpCols - static_cast<int>(legend.size())) / 2 + 1, legend);
    int count = static_cast<int>(lines.size());
    // For 30 lines this is 30 - 19 = 11; a topic that fits on one page gives 0, which keeps the
    // clamp below valid and pins the text in place.
    int max_top = std::max(0, count - kTextRows);
    int first = 0;
    hide_cursor();
    for (;;) {
      // Without clearing, the remains of longer lines would show through after scrolling.
      w.blank(2, 2, kHelpRows - 1, kHelpCols - 1);
      for (int r = 0; r < kTextRows && first + r < count; ++r) w.text(2 + r, 3, lines[first + r]);
      // Where there is nothing more to scroll to, the double frame line is drawn again over the
      // arrow.
      w.text(kHelpRows, kHelpCols - 6, first > 0 ? "\x18" : "\xCD");
      w.text(kHelpRows, kHelpCols - 4, first < max_top ? "\x19" : "\xCD");
      int k = get_key();
      if (k == kEsc || k == kEnter || k == kCtrlEsc || k == kCtrlEnter) break;
      switch (k) {
        case kUp:
          first -= 1;
          break;
        case kDown:
          first += 1;
          break;
        case kPgUp:
          // A page moves 18 lines, one less than is shown, so one line carries over.
          first -= kTextRows - 1;
          break;
        case kPgDn:
          first += kTextRows - 1;
          break;
        case kHome:
        case kCtrlPgUp:
          first = 0;
          break;
        case kEnd:
        case kCtrlPgDn:
          first = max_top;
          break;
        default:
          break;
      }
      // The cases above may overshoot either end; this one clamp corrects them all before the next
      // drawing.
      first = std::clamp(first, 0, max_top);
    }
  }
  idle_ = std::move(idle);
  // Row 0 stands for a hidden cursor, so it is hidden again rather than placed.
  if (saved_row)
    cursor(saved_row, saved_col);
  else
    hide_cursor();
}

}  // namespace inv::ui
