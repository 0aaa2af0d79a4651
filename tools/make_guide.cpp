// Makes BAUDLIFT.TXT, the user's guide for DOS, from its text and the tables
// of README.md, so that the guide and the README never disagree. A template
// line "@TABLE Heading@" becomes the first table under "## Heading" in the
// README, set as plain text. The result is ASCII with CR LF line ends and at
// most 78 columns; anything else stops the build with a message.
//
//   make_guide TEMPLATE README OUT
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kWidth = 78;
constexpr size_t kIndent = 2;
constexpr size_t kGap = 2;

struct Failure {
  std::string message;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{"cannot read " + path};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Markdown code marks dropped, the README's few non-ASCII signs spelt out.
std::string Plain(const std::string& cell) {
  static const std::pair<const char*, const char*> kSigns[] = {
      {"\u2192", "->"}, {"\u00d7", "x"}, {"\u2013", "-"}, {"\u2014", "--"},
      {"\u2018", "'"},  {"\u2019", "'"}, {"\u201c", "\""}, {"\u201d", "\""}};
  std::string text;
  for (char c : cell) {
    if (c != '`') text += c;
  }
  for (const auto& [sign, spelt] : kSigns) {
    for (size_t at; (at = text.find(sign)) != std::string::npos;) text.replace(at, std::string(sign).size(), spelt);
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) throw Failure{"README table cell with a sign the guide cannot carry: " + cell};
  }
  return text;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string body = Trim(row);
  body = body.substr(1, body.size() - 2);
  std::istringstream in(body);
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Plain(Trim(cell)));
  return cells;
}

using Table = std::vector<std::vector<std::string>>;  // the header row first

Table FindTable(const std::vector<std::string>& readme, const std::string& heading) {
  size_t at = 0;
  while (at < readme.size() && readme[at] != "## " + heading) ++at;
  if (at == readme.size()) throw Failure{"README has no section \"## " + heading + "\""};
  while (++at < readme.size() && readme[at].rfind("## ", 0) != 0 && readme[at].rfind('|', 0) != 0) {
  }
  Table table;
  for (; at < readme.size() && readme[at].rfind('|', 0) == 0; ++at) {
    if (readme[at].find("|---") == std::string::npos) table.push_back(Cells(readme[at]));
  }
  if (table.size() < 2) throw Failure{"README section \"## " + heading + "\" has no table"};
  for (const auto& row : table) {
    if (row.size() != table[0].size()) throw Failure{"uneven table in README section \"" + heading + "\""};
  }
  return table;
}

// Fills words into lines that begin at `column`; the first line's head is
// already written.
void Fill(const std::string& text, size_t column, std::string* line, std::vector<std::string>* out) {
  std::istringstream words(text);
  bool fresh = true;
  for (std::string word; words >> word;) {
    if (column + word.size() > kWidth) throw Failure{"a word too long for the guide: " + word};
    if (!fresh && line->size() + 1 + word.size() > kWidth) {
      out->push_back(*line);
      *line = std::string(column, ' ');
      fresh = true;
    }
    if (!fresh) *line += ' ';
    *line += word;
    fresh = false;
  }
}

// Each row: its first cell at the left, the others beside it, one below the
// other, named by their column's heading when there are several.
std::vector<std::string> SetTable(const Table& table) {
  size_t keyWidth = 0;
  for (size_t r = 1; r < table.size(); ++r) keyWidth = std::max(keyWidth, table[r][0].size());
  const size_t column = kIndent + keyWidth + kGap;
  std::vector<std::string> out;
  for (size_t r = 1; r < table.size(); ++r) {
    const auto& row = table[r];
    std::string line = std::string(kIndent, ' ') + row[0];
    line.resize(column, ' ');
    for (size_t c = 1; c < row.size(); ++c) {
      if (c > 1) {
        out.push_back(line);
        line = std::string(column, ' ');
      }
      Fill(row.size() > 2 ? table[0][c] + ": " + row[c] : row[c], column, &line, &out);
    }
    out.push_back(line);
  }
  return out;
}

std::string Guide(const std::vector<std::string>& tmpl, const std::vector<std::string>& readme) {
  std::string guide;
  for (const auto& line : tmpl) {
    std::vector<std::string> set = {line};
    if (line.rfind("@TABLE ", 0) == 0 && line.back() == '@') {
      set = SetTable(FindTable(readme, line.substr(7, line.size() - 8)));
    }
    for (const auto& text : set) {
      if (text.size() > kWidth) throw Failure{"a guide line over 78 columns: " + text};
      for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) throw Failure{"a guide line that is not plain ASCII: " + text};
      }
      guide += text.substr(0, text.find_last_not_of(' ') + 1) + "\r\n";
    }
  }
  return guide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_guide TEMPLATE README OUT\n");
    return 2;
  }
  try {
    const std::string guide = Guide(Lines(ReadWhole(argv[1])), Lines(ReadWhole(argv[2])));
    std::ofstream out(argv[3], std::ios::binary);
    out << guide;
    if (!out.flush()) throw Failure{std::string("cannot write ") + argv[3]};
  } catch (const Failure& failure) {
    std::fprintf(stderr, "make_guide: %s\n", failure.message.c_str());
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
