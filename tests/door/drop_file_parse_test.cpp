// The field rules of the four drop-file kinds, one table per kind: file text
// in, the door's records out.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"
#include "util/strings.h"

namespace {

// A record field as text, so one table row can name any field it expects.
std::string FieldText(const std::string& name) {
  static const std::map<std::string, std::function<std::string()>> fields = {
      {"UserRecord", [] { return NumberToText(CallerInfo.UserRecord); }},
      {"UserName", [] { return CallerInfo.UserName; }},
      {"RealName", [] { return CallerInfo.RealName; }},
      {"Location", [] { return CallerInfo.Location; }},
      {"TimeLimit", [] { return NumberToText(CallerInfo.TimeLimit); }},
      {"SecurityLevel", [] { return NumberToText(CallerInfo.SecurityLevel); }},
      {"PhoneNumber", [] { return CallerInfo.PhoneNumber; }},
      {"BirthDate", [] { return CallerInfo.BirthDate; }},
      {"LocalMode", [] { return std::string(DoorSession.LocalMode ? "true" : "false"); }},
      {"NodeNumber", [] { return NumberToText(DoorSession.NodeNumber); }},
      {"CommType", [] { return NumberToText(DoorSession.CommType); }},
      {"CommPort", [] { return NumberToText(DoorSession.CommPort); }},
      {"BaudRate", [] { return NumberToText(DoorSession.BaudRate); }},
      {"DteRate", [] { return NumberToText(DoorSession.DteRate); }},
      {"BbsSoftware", [] { return DoorSettings.BbsSoftware; }},
  };
  auto it = fields.find(name);
  return it == fields.end() ? "<no field " + name + ">" : it->second();
}

using Expected = std::vector<std::pair<std::string, std::string>>;

struct Case {
  std::string what;
  std::vector<std::string> lines;  // joined with CR LF
  Expected expected;
  DropFault fault = DropFault::None;
};

std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

void ResetRecords() {
  DoorSettings = TDoorSettings{};
  CallerInfo = TCallerInfo{};
  DoorSession = TDoorSession{};
  DoorSession.NodeNumber = 7;  // as the command line left it
}

DropFault ParseBytes(int kind, const std::string& bytes) {
  ResetRecords();
  TextFile file(bytes);
  return ParseDropFile(kind, file);
}

void RunTable(int kind, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBytes(kind, Join(c.lines)), c.fault) << c.what;
    for (const auto& [field, value] : c.expected) {
      EXPECT_EQ(FieldText(field), value) << c.what << ": " << field;
    }
  }
}

// Lines 1-14 of a QUARN file for a caller on COM2 at 19200.
std::vector<std::string> QuarnLines() {
  return {"42", "Zed", "Zed Adams", "Lakeside", "x",     "60",       "20",
          "x",  "x",   "2",         "19200",    "38400", "555-0100", "01/02/70"};
}

TEST(ParseQuarn, FillsTheFieldsOfEachLine) {
  std::vector<std::string> port0 = QuarnLines();
  port0[9] = "0";
  std::vector<std::string> speed0 = QuarnLines();
  speed0[10] = "0";
  std::vector<std::string> blanks = QuarnLines();
  blanks[5] = "60 ";
  blanks[9] = "2\t";
  blanks[10] = "19200  ";
  std::vector<std::string> longText = QuarnLines();
  longText[1] = std::string(40, 'u');
  longText[12] = "555-010-0100-1234";
  longText[13] = "01/02/1970";
  RunTable(DropQuarn,
           {
               {"remote caller",
                QuarnLines(),
                {{"UserRecord", "42"},
                 {"UserName", "Zed"},
                 {"RealName", "Zed Adams"},
                 {"Location", "Lakeside"},
                 {"TimeLimit", "60"},
                 {"SecurityLevel", "20"},
                 {"CommPort", "2"},
                 {"BaudRate", "19200"},
                 {"DteRate", "38400"},
                 {"PhoneNumber", "555-0100"},
                 {"BirthDate", "01/02/70"},
                 {"LocalMode", "false"},
                 {"NodeNumber", "7"}}},
               {"port 0", port0, {{"CommPort", "0"}, {"LocalMode", "true"}, {"UserName", "Zed"}}},
               {"speed 0", speed0, {{"BaudRate", "0"}, {"LocalMode", "true"}}},
               {"long texts cut",
                longText,
                {{"UserName", std::string(30, 'u')},
                 {"PhoneNumber", "555-010-0100-1"},
                 {"BirthDate", "01/02/19"}}},
               {"numbers with blanks after them",
                blanks,
                {{"TimeLimit", "60"}, {"CommPort", "2"}, {"BaudRate", "19200"}}},
               {"only three lines",
                {"1", "Zed", "Zed Adams"},
                {{"RealName", "Zed Adams"},
                 {"TimeLimit", "0"},
                 {"CommPort", "0"},
                 {"LocalMode", "true"}}},
           });
}

// Lines 1-12 of a DORINFO file.
std::vector<std::string> DorinfoLines() {
  return {"THE BOARD",    "ANN", "SYSOP", "COM2", "2400 BAUD,N,8,1", "0", "JOHN", "SMITH",
          "LAKESIDE, ON", "2",   "30",    "45"};
}

TEST(ParseDorinfo, FillsTheFieldsOfEachLine) {
  auto with = [](int line, const std::string& text) {
    std::vector<std::string> lines = DorinfoLines();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return lines;
  };
  RunTable(
      DropDorinfo,
      {
          {"remote caller",
           DorinfoLines(),
           {{"CommPort", "2"},
            {"BaudRate", "2400"},
            {"DteRate", "38400"},
            {"UserName", "JOHN SMITH"},
            {"Location", "LAKESIDE, ON"},
            {"SecurityLevel", "30"},
            {"TimeLimit", "45"},
            {"LocalMode", "false"},
            {"RealName", ""},
            {"UserRecord", "0"},
            {"NodeNumber", "7"}}},
          {"COM0",
           with(4, "COM0"),
           {{"CommPort", "0"}, {"LocalMode", "true"}, {"UserName", "JOHN SMITH"}}},
          {"COM12 is port 1", with(4, "COM12"), {{"CommPort", "1"}, {"LocalMode", "false"}}},
          {"short port line", with(4, "COM"), {{"CommPort", "0"}, {"LocalMode", "true"}}},
          {"letter as fourth character", with(4, "COMX"), {{"CommPort", "0"}}},
          {"speed with leading blanks", with(5, "  38400 BAUD,N,8,1"), {{"BaudRate", "38400"}}},
          {"speed 0", with(5, "0 BAUD-R,N,8,1"), {{"BaudRate", "0"}, {"LocalMode", "true"}}},
          {"speed not a number", with(5, "FAST"), {{"BaudRate", "0"}, {"LocalMode", "true"}}},
          {"empty last name", with(8, ""), {{"UserName", "JOHN"}}},
          {"name cut after joining",
           with(8, std::string(40, 'S')),
           {{"UserName", "JOHN " + std::string(25, 'S')}}},
          {"long first name", with(7, std::string(35, 'J')), {{"UserName", std::string(30, 'J')}}},
          {"time limit with trailing blanks", with(12, "45 \t "), {{"TimeLimit", "45"}}},
          {"time limit with a word after it", with(12, "45 min"), {{"TimeLimit", "0"}}},
      });
}

// The 32 lines of a DOOR.SYS for a caller on COM2 at 38400, node 3.
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> lines(32, "x");
  lines[0] = "COM2:";
  lines[1] = "38400";
  lines[3] = "3";
  lines[4] = "57600";
  lines[9] = "JOHN SMITH";
  lines[10] = "LAKESIDE, ON";
  lines[11] = "555-010-0100";
  lines[14] = "50";
  lines[18] = "60";
  lines[25] = "1234";
  lines[31] = "01/02/70";
  return lines;
}

TEST(ParseDoorSys, FillsTheFieldsOfEachLine) {
  auto with = [](int line, const std::string& text) {
    std::vector<std::string> lines = DoorSysLines();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return lines;
  };
  auto first = [](std::size_t count) {
    std::vector<std::string> lines = DoorSysLines();
    lines.resize(count);
    return lines;
  };
  RunTable(
      DropDoorSys,
      {
          {"32 lines",
           DoorSysLines(),
           {{"CommPort", "2"},
            {"BaudRate", "38400"},
            {"NodeNumber", "3"},
            {"DteRate", "57600"},
            {"UserName", "JOHN SMITH"},
            {"Location", "LAKESIDE, ON"},
            {"PhoneNumber", "555-010-0100"},
            {"SecurityLevel", "50"},
            {"TimeLimit", "60"},
            {"UserRecord", "1234"},
            {"BirthDate", "01/02/70"},
            {"LocalMode", "false"},
            {"RealName", ""}}},
          {"19 lines",
           first(19),
           {{"TimeLimit", "60"}, {"UserRecord", "0"}, {"BirthDate", ""}, {"LocalMode", "false"}}},
          {"25 lines", first(25), {{"TimeLimit", "60"}, {"UserRecord", "0"}, {"BirthDate", ""}}},
          {"26 lines", first(26), {{"UserRecord", "1234"}, {"BirthDate", ""}}},
          {"one line: the speed reads as 0",
           first(1),
           {{"CommPort", "2"}, {"BaudRate", "0"}, {"LocalMode", "true"}}},
          {"10 lines",
           first(10),
           {{"UserName", "JOHN SMITH"}, {"Location", ""}, {"TimeLimit", "0"}}},
          {"COM0:",
           with(1, "COM0:"),
           {{"CommPort", "0"}, {"LocalMode", "true"}, {"UserName", "JOHN SMITH"}}},
          {"speed 0", with(2, "0"), {{"BaudRate", "0"}, {"LocalMode", "true"}}},
          {"node 300 kept in the byte", with(4, "300"), {{"NodeNumber", "44"}}},
          {"node 0", with(4, "0"), {{"NodeNumber", "0"}}},
          {"time limit with a trailing blank", with(19, "15 "), {{"TimeLimit", "15"}}},
          {"speed with a trailing tab", with(2, "19200\t"), {{"BaudRate", "19200"}}},
          {"time limit with a word after it", with(19, "15 minutes"), {{"TimeLimit", "0"}}},
          {"hex time limit", with(19, "$10"), {{"TimeLimit", "16"}}},
          {"overflowing speed", with(2, "99999999999"), {{"BaudRate", "2147483647"}}},
          {"long phone and birth date",
           with(12, "(555) 010-0100 x12"),
           {{"PhoneNumber", "(555) 010-0100"}}},
      });
}

// The 11 lines of a door32.sys for a telnet caller on socket 412.
std::vector<std::string> Door32Lines() {
  return {"2",  "412", "38400", "Board Soft 1.0", "17", "John Smith", "Johnny", "30",
          "45", "1",   "3"};
}

TEST(ParseDoor32, FillsTheFieldsOfEachLine) {
  auto with = [](int line, const std::string& text) {
    std::vector<std::string> lines = Door32Lines();
    lines[static_cast<std::size_t>(line - 1)] = text;
    return lines;
  };
  RunTable(
      DropDoor32,
      {
          {"telnet",
           Door32Lines(),
           {{"CommType", "2"},
            {"CommPort", "412"},
            {"BaudRate", "38400"},
            {"DteRate", "38400"},
            {"BbsSoftware", "Board Soft 1.0"},
            {"UserRecord", "17"},
            {"RealName", "John Smith"},
            {"UserName", "Johnny"},
            {"SecurityLevel", "30"},
            {"TimeLimit", "45"},
            {"LocalMode", "false"},
            {"NodeNumber", "7"}}},
          {"comm type 0", with(1, "0"), {{"CommType", "0"}, {"LocalMode", "true"}}},
          {"words after the type",
           with(1, "2 telnet"),
           {{"CommType", "2"}, {"LocalMode", "false"}}},
          {"blanks before the type", with(1, " \t1"), {{"CommType", "1"}}},
          {"handle 0 is no local mode", with(2, "0"), {{"CommPort", "0"}, {"LocalMode", "false"}}},
          {"speed 0 is no local mode", with(3, "0"), {{"DteRate", "0"}, {"LocalMode", "false"}}},
          {"handle -1", with(2, "-1"), {{"CommPort", "-1"}}},
          {"security with trailing blank", with(8, "15 "), {{"SecurityLevel", "15"}}},
          {"time limit with a trailing blank", with(9, "60 "), {{"TimeLimit", "60"}}},
          {"time limit with a trailing tab", with(9, "60\t"), {{"TimeLimit", "60"}}},
          {"time limit with a word after it", with(9, "60 minutes"), {{"TimeLimit", "0"}}},
          {"type not a number",
           with(1, "telnet"),
           {{"LocalMode", "false"}},
           DropFault::BadCommType},
          {"type glued to a word", with(1, "2x"), {{"LocalMode", "false"}}, DropFault::BadCommType},
          {"type line empty", with(1, ""), {{"LocalMode", "false"}}, DropFault::BadCommType},
          {"type 256 stays unknown", with(1, "256"), {{"CommType", "255"}, {"LocalMode", "false"}}},
          {"negative type stays unknown",
           with(1, "-2"),
           {{"CommType", "255"}, {"LocalMode", "false"}}},
          {"hex handle", with(2, "$1F socket"), {{"CommPort", "31"}}},
          {"long names cut", with(7, std::string(31, 'h')), {{"UserName", std::string(30, 'h')}}},
          {"long software cut",
           with(4, std::string(70, 's')),
           {{"BbsSoftware", std::string(60, 's')}}},
          {"one line only", {"2"}, {{"CommType", "2"}, {"CommPort", "0"}, {"TimeLimit", "0"}}},
      });
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfALine) {
  const std::pair<std::string, std::int32_t> cases[] = {
      {"2 telnet", 2}, {"  412", 412}, {"15 ", 15},  {"15\x01junk", 15},
      {"$FF x", 255},  {"-1", -1},     {"", 0},      {"   ", 0},
      {"abc 3", 0},    {"3abc", 0},    {"+7\t8", 7}, {"9\x7F", 9},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(LeadingNumber(line), number) << line;
  // A 0 read from the line, and the 0 of a line that holds no number.
  const std::pair<std::string, bool> numbers[] = {
      {"0", true},  {"0 local", true}, {"-0", true},  {"$0", true},
      {"", false},  {"x", false},      {"0x", false}, {"+", false},
      {"$", false}, {" \t", false},    {"$G", false}, {"7\x01", true},
  };
  for (const auto& [line, isNumber] : numbers) {
    bool found = !isNumber;
    LeadingNumber(line, &found);
    EXPECT_EQ(found, isNumber) << line;
  }
}

// A file with not one line is no drop file of any kind; one empty line is
// a line (door32.sys then has no comm type).
TEST(ParseDropFile, AFileWithoutALineIsRefused) {
  for (int kind = DropQuarn; kind <= DropDoor32; ++kind) {
    EXPECT_EQ(ParseBytes(kind, ""), DropFault::NoLines) << kind;
    EXPECT_EQ(ParseBytes(kind, "\x1a"
                               "2\r\n"),
              DropFault::NoLines)
        << kind;
    EXPECT_EQ(ParseBytes(kind, "\r\n"),
              kind == DropDoor32 ? DropFault::BadCommType : DropFault::None)
        << kind;
  }
  EXPECT_EQ(ParseBytes(0, ""), DropFault::None);  // no kind reads nothing
}

TEST(DorinfoLetterName, NamesNodesPastNineByOneCharacter) {
  const std::pair<int, std::string> cases[] = {
      {1, ""},
      {9, ""},
      {10, "DORINFO0.DEF"},
      {11, "DORINFOA.DEF"},
      {12, "DORINFOB.DEF"},
      {36, "DORINFOZ.DEF"},
      {37, ""},
      {255, ""},
  };
  for (const auto& [node, name] : cases) EXPECT_EQ(DorinfoLetterName(node), name) << node;
}

TEST(DropFileName, NamesTheFileOfEachKind) {
  EXPECT_EQ(DropFileName(DropQuarn, 1), "QUARN1.SYS");
  EXPECT_EQ(DropFileName(DropDorinfo, 12), "DORINFO12.DEF");
  EXPECT_EQ(DropFileName(DropDoorSys, 5), "DOOR.SYS");
  EXPECT_EQ(DropFileName(DropDoor32, 5), "DOOR32.SYS");
  EXPECT_EQ(DropFileName(0, 1), "");
  EXPECT_EQ(DropFileName(5, 1), "");
}

// Files written by other programs or by hand: none of it may crash, and
// every text stays within its capacity.
TEST(ParseDropFile, SurvivesBadBytes) {
  const std::string huge(100000, 'A');
  const std::vector<std::string> files = {
      "",
      std::string(5000, '\0'),
      std::string("COM2:\0\0\0\r\n\xFF\xFE\r\n", 13),
      huge,
      huge + "\n" + huge + "\n" + huge,
      "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r",
      "2\n412\n38400\n\x1A"
      "ignored\nlines\n",
      "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
      "-99999999999999999999\n$FFFFFFFFFFFF\n+\n-\n$\n",
  };
  for (int kind = 0; kind <= 5; ++kind) {
    for (const std::string& bytes : files) {
      ParseBytes(kind, bytes);
      EXPECT_LE(CallerInfo.UserName.size(), cap::UserName);
      EXPECT_LE(CallerInfo.RealName.size(), cap::RealName);
      EXPECT_LE(CallerInfo.Location.size(), cap::Location);
      EXPECT_LE(CallerInfo.PhoneNumber.size(), cap::PhoneNumber);
      EXPECT_LE(CallerInfo.BirthDate.size(), cap::BirthDate);
      EXPECT_LE(DoorSettings.BbsSoftware.size(), cap::BbsSoftware);
    }
  }
  // A 0x1A ends the file: the lines after it read as missing.
  ParseBytes(DropDoor32, "2\n412\n38400\n\x1A"
                         "Soft\n1\nReal\nUser\n");
  EXPECT_EQ(DoorSession.CommPort, 412);
  EXPECT_EQ(DoorSettings.BbsSoftware, "");
  EXPECT_EQ(CallerInfo.UserName, "");
  // CR-only line ends make one line: only the first field gets text.
  ParseBytes(DropQuarn, "1\r2\r3\r");
  EXPECT_EQ(CallerInfo.UserRecord, 123);
  EXPECT_TRUE(DoorSession.LocalMode);
  // A kind outside 1-4 reads nothing.
  ParseBytes(5, Join(Door32Lines()));
  EXPECT_EQ(CallerInfo.UserName, "");
  EXPECT_EQ(DoorSession.CommType, 0);
}

TEST(ParseDropFile, LfLineEndsReadAsCrLf) {
  ParseBytes(DropDoor32, Join(Door32Lines(), "\n"));
  EXPECT_EQ(CallerInfo.UserName, "Johnny");
  EXPECT_EQ(CallerInfo.TimeLimit, 45);
  ParseBytes(DropDorinfo, Join(DorinfoLines(), "\n"));
  EXPECT_EQ(CallerInfo.UserName, "JOHN SMITH");
}

}  // namespace
