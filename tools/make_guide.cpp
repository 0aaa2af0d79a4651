// Makes the user's guides for DOS, and the Windows package's README.TXT,
// from their texts, the tables of README.md, CHANGELOG.md and LICENSE, so
// that the guides and the README never disagree. In a template, a line
// "@TABLE Heading@" becomes the first table under "## Heading" in the
// README, set as plain text; "@CHANGES@" the changelog's version sections;
// "@LICENSE@" the licence; and "@VERSION@"
// anywhere the newest version the changelog names.
//
// The English guide (ascii) is ASCII; the Japanese one (shift_jis) is
// written in UTF-8 and converted to Shift_JIS, the code PC-98 DOS shows,
// with only JIS X 0208 characters. Both have CR LF line ends and at most 78
// columns, a full-width character counting as two, which in Shift_JIS is
// its two bytes. Anything else stops the build with a message.
//
//   make_guide ascii|shift_jis TEMPLATE README CHANGELOG LICENSE OUT
#include <iconv.h>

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
      {"\u2192", "->"}, {"\u00d7", "x"}, {"\u2013", "-"},  {"\u2014", "--"},
      {"\u2018", "'"},  {"\u2019", "'"}, {"\u201c", "\""}, {"\u201d", "\""}};
  std::string text;
  for (char c : cell) {
    if (c != '`') text += c;
  }
  for (const auto& [sign, spelt] : kSigns) {
    for (size_t at; (at = text.find(sign)) != std::string::npos;)
      text.replace(at, std::string(sign).size(), spelt);
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E)
      throw Failure{"README table cell with a sign the guide cannot carry: " + cell};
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
    if (row.size() != table[0].size())
      throw Failure{"uneven table in README section \"" + heading + "\""};
  }
  return table;
}

// Fills words into lines that begin at `column`; the first line's head is
// already written.
void Fill(const std::string& text, size_t column, std::string* line,
          std::vector<std::string>* out) {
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

// The version sections of CHANGELOG.md, from its first "## " heading on,
// with the heading's marks dropped.
std::vector<std::string> Changes(const std::vector<std::string>& changelog) {
  std::vector<std::string> out;
  bool inside = false;
  for (const auto& line : changelog) {
    if (line.rfind("## ", 0) == 0) {
      if (inside) out.push_back("");
      inside = true;
      out.push_back(Plain(line.substr(3)));
    } else if (inside && !line.empty()) {
      out.push_back(Plain(line));
    }
  }
  if (out.empty()) throw Failure{"CHANGELOG.md has no \"## VERSION (DATE)\" section"};
  return out;
}

std::string NewestVersion(const std::vector<std::string>& changelog) {
  for (const auto& line : changelog) {
    if (line.rfind("## ", 0) == 0) return line.substr(3, line.find(' ', 3) - 3);
  }
  throw Failure{"CHANGELOG.md names no version"};
}

struct Sources {
  std::vector<std::string> readme, changelog, licence;
};

// The guide's lines as they are set, still in the template's encoding.
std::vector<std::string> SetLines(const std::vector<std::string>& tmpl, const Sources& sources) {
  std::vector<std::string> out;
  const std::string version = NewestVersion(sources.changelog);
  for (std::string line : tmpl) {
    for (size_t at; (at = line.find("@VERSION@")) != std::string::npos;)
      line.replace(at, 9, version);
    std::vector<std::string> set = {line};
    if (line.rfind("@TABLE ", 0) == 0 && line.back() == '@') {
      set = SetTable(FindTable(sources.readme, line.substr(7, line.size() - 8)));
    } else if (line == "@CHANGES@") {
      set = Changes(sources.changelog);
    } else if (line == "@LICENSE@") {
      set = sources.licence;
    }
    for (const auto& text : set) out.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return out;
}

std::string ToShiftJis(const std::string& utf8) {
  iconv_t convert = iconv_open("SHIFT_JIS", "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1))
    throw Failure{"this system cannot convert UTF-8 to Shift_JIS"};
  std::string out(utf8.size() * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  const size_t result = iconv(convert, &in, &inLeft, &to, &toLeft);
  iconv_close(convert);
  if (result == static_cast<size_t>(-1)) {
    throw Failure{"a character Shift_JIS cannot carry: " +
                  std::string(in, std::min<size_t>(inLeft, 24))};
  }
  out.resize(out.size() - toLeft);
  return out;
}

// A Shift_JIS line: printable ASCII, half-width katakana, and double-byte
// characters of JIS X 0208 (lead bytes 81h-9Fh, E0h-EFh; trail bytes
// 40h-7Eh, 80h-FCh). Its width in columns is its length in bytes.
void CheckShiftJis(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c <= 0x7E) continue;
    if (c >= 0xA1 && c <= 0xDF) continue;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
    const auto trail = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    if (!lead || trail < 0x40 || trail == 0x7F || trail > 0xFC) {
      throw Failure{"a guide line that is not Shift_JIS of JIS X 0208 at byte " +
                    std::to_string(i)};
    }
    ++i;
  }
}

std::string Guide(const std::string& encoding, const std::vector<std::string>& tmpl,
                  const Sources& sources) {
  const bool japanese = encoding == "shift_jis";
  if (!japanese && encoding != "ascii") throw Failure{"unknown encoding " + encoding};
  std::string guide;
  for (const auto& line : SetLines(tmpl, sources)) {
    const std::string text = japanese ? ToShiftJis(line) : line;
    if (japanese) {
      CheckShiftJis(text);
    } else {
      for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) throw Failure{"a guide line that is not plain ASCII: " + text};
      }
    }
    if (text.size() > kWidth) throw Failure{"a guide line over 78 columns: " + line};
    guide += text + "\r\n";
  }
  return guide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: make_guide ascii|shift_jis TEMPLATE README CHANGELOG LICENSE OUT\n");
    return 2;
  }
  try {
    const Sources sources = {Lines(ReadWhole(argv[3])), Lines(ReadWhole(argv[4])),
                             Lines(ReadWhole(argv[5]))};
    const std::string guide = Guide(argv[1], Lines(ReadWhole(argv[2])), sources);
    std::ofstream out(argv[6], std::ios::binary);
    out << guide;
    if (!out.flush()) throw Failure{std::string("cannot write ") + argv[6]};
  } catch (const Failure& failure) {
    std::fprintf(stderr, "make_guide: %s\n", failure.message.c_str());
    std::remove(argv[6]);
    return 1;
  }
  return 0;
}
