#include "support/csv.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using support::csv::Row;
namespace fs = std::filesystem;

// Expected texts below were produced by Python's csv.writer / csv.reader (default dialect).
TEST(CsvFormat, MatchesPythonWriter) {
  const struct {
    Row cells;
    std::string text;
  } cases[] = {
      {{}, "\r\n"},        // no cells: an empty line
      {{""}, "\"\"\r\n"},  // one empty cell must stay a cell
      {{"", ""}, ",\r\n"},
      {{"a", "b c", " lead", "trail "}, "a,b c, lead,trail \r\n"},
      {{"a,b"}, "\"a,b\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"\""}, "\"\"\"\"\r\n"},
      {{"two\nlines"}, "\"two\nlines\"\r\n"},
      {{"cr\ronly"}, "\"cr\ronly\"\r\n"},
      {{"crlf\r\nend"}, "\"crlf\r\nend\"\r\n"},
      {{"tab\there", "#hash", "'apos"}, "tab\there,#hash,'apos\r\n"},
      {{"Crème brûlée, 5€"}, "\"Crème brûlée, 5€\"\r\n"},
      {{"ünïcödé"}, "ünïcödé\r\n"},
      {{"", "x", ""}, ",x,\r\n"},
  };
  for (const auto& [cells, text] : cases) {
    EXPECT_EQ(support::csv::format_row(cells), text) << testing::PrintToString(cells);
  }
}

TEST(CsvParse, MatchesPythonReader) {
  const struct {
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc", {{"a", "b"}, {"c"}}},         // no final line end
      {"a\rb\nc\r\n", {{"a"}, {"b"}, {"c"}}},  // each line end style ends a row
      {"\n", {Row{}}},                         // an empty line is an empty row
      {"\r\n\r\nx", {Row{}, Row{}, {"x"}}},    // two empty rows, then one cell
      {"", {}},                                // no rows at all
      {",", {{"", ""}}},
      {"a,\n", {{"a", ""}}},  // a trailing comma makes an empty cell
      {"\"\",\"\"", {{"", ""}}},
      {"\"a,b\",\"c\"\"d\"", {{"a,b", "c\"d"}}},
      {"\"two\r\nlines\",x\r\n", {{"two\r\nlines", "x"}}},
      {"\"cr\ronly\"", {{"cr\ronly"}}},
      {"a,\"b\"x,c", {{"a", "bx", "c"}}},  // text after a closing quote joins the cell
      {"\"a\"b\"c\"", {{"ab\"c\""}}},
      {"a\"b,c", {{"a\"b", "c"}}},      // a quote inside an unquoted cell is kept
      {" \"a\",b", {{" \"a\"", "b"}}},  // a quote after a space is plain text
      {"\"open", {{"open"}}},           // quote still open at the end of input
      {"x\n\"open\nmore", {{"x"}, {"open\nmore"}}},
      {"\"a\"\r", {{"a"}}},
      {"é,\"ü\nö\"", {{"é", "ü\nö"}}},
  };
  for (const auto& [text, rows] : cases) {
    EXPECT_EQ(support::csv::parse(text), rows) << testing::PrintToString(text);
  }
}

TEST(CsvParse, StrictModeNamesTheLineOfMalformedInput) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"a,\"b\"x,c", "line 1: ',' expected after '\"'"},
      {"ok\r\n\"a\"\"\"b", "line 2: ',' expected after '\"'"},
      {"x\n\"open\nmore", "line 3: unexpected end of data"},  // cut off inside a quoted cell
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)support::csv::parse(text, {.strict = true});
      ADD_FAILURE() << "no error for " << testing::PrintToString(text);
    } catch (const support::ValueError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  EXPECT_EQ(support::csv::parse("\"a\",\"b\"\r\n", {.strict = true}),
            (std::vector<Row>{{"a", "b"}}));
}

TEST(CsvWriter, AppendsRowsToStream) {
  std::ostringstream out;
  support::csv::Writer writer(out);
  writer.write_row(Row{"Item", "Quantity"});
  writer.write_rows(std::vector<Row>{{"Gold, bar", "3"}, {"Tear", "1.5"}});
  EXPECT_EQ(out.str(), "Item,Quantity\r\n\"Gold, bar\",3\r\nTear,1.5\r\n");
}

TEST(CsvWriter, FailedStreamRaisesIoError) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  support::csv::Writer writer(out);
  EXPECT_THROW(writer.write_row(Row{"a"}), support::IoError);
}

TEST(CsvFiles, MissingOrUnwritableFileNamesTheFile) {
  const fs::path missing = fs::path(testing::TempDir()) / "no_such_dir" / "rows.csv";
  try {
    (void)support::csv::read_file(missing);
    ADD_FAILURE() << "no error";
  } catch (const support::IoError& error) {
    EXPECT_NE(std::string(error.what()).find("rows.csv"), std::string::npos) << error.what();
  }
  EXPECT_THROW(support::csv::append_rows(missing, std::vector<Row>{{"a"}}), support::IoError);
}

// The tricky cells: separators, quotes, every line break, non-ASCII, empty and padded cells.
std::vector<Row> tricky_rows() {
  std::vector<Row> rows = {
      {"Item", "Quantity", "Cost"},
      {"a,b", "say \"hi\"", "two\nlines", "cr\rcell", "crlf\r\nend"},
      {"", "", ""},
      {""},
      {},
      {" lead", "trail ", " ", "\"", "\"\"", ","},
      {"Crème brûlée", "日本語, テキスト", "emoji 🐉", "ß\n€"},
  };
  // Random cells over the characters that matter to the dialect.
  const std::string alphabet[] = {"a", ",", "\"", "\r", "\n", " ", "é", "\r\n", "x"};
  std::mt19937 random(20240601);  // fixed seed: the same rows every run
  for (int r = 0; r < 200; ++r) {
    Row row(1 + random() % 5);
    for (auto& cell : row) {
      const auto length = random() % 6;
      for (unsigned i = 0; i < length; ++i) cell += alphabet[random() % std::size(alphabet)];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

[[nodiscard]] bool python_available() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

[[nodiscard]] std::string run_and_capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

[[nodiscard]] std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Python reads back what we append, and we read back (and write byte for byte) what it writes.
TEST(CsvFiles, RoundTripWithPythonCsvModule) {
  if (!python_available()) GTEST_SKIP() << "python3 is not installed";
  const fs::path dir = fs::path(testing::TempDir()) / ("csv_roundtrip_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path ours = dir / "ours.csv";
  const fs::path theirs = dir / "theirs.csv";
  const auto rows = tricky_rows();
  // Two appends to one file, as a writer adds rows over time.
  support::csv::append_rows(ours, std::span(rows).first(3));
  support::csv::append_rows(ours, std::span(rows).subspan(3));

  const std::string script =
      "import csv,sys,json\n"
      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
      "with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f: "
      "csv.writer(f).writerows(rows)\n"
      "print(json.dumps(rows))\n";
  const std::string output = run_and_capture("python3 -c \"" + script + "\" '" + ours.string() +
                                             "' '" + theirs.string() + "'");
  const auto read_by_python = nlohmann::json::parse(output).get<std::vector<Row>>();
  EXPECT_EQ(read_by_python, rows);
  EXPECT_EQ(file_bytes(theirs), file_bytes(ours));
  EXPECT_EQ(support::csv::read_file(theirs), rows);
  fs::remove_all(dir);
}

}  // namespace
