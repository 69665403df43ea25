// Source lines of bytecode, the debug-symbol file, bytecode listings, and the position line of
// the script error report.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Platform/MemoryManager.h"
#include "datafile/DebugSymbolWriter.h"
#include "runner/Files/Code/VmFixture.h"

namespace {

// A line table over entries held by the test.
struct Table {
    std::vector<DebugLineEntry> entries;
    VMBuffer buffer;
    explicit Table(std::vector<DebugLineEntry> e) : entries(std::move(e)) {
        buffer.code = reinterpret_cast<uint8_t*>(entries.data());
        buffer.size = static_cast<int32_t>(entries.size() * sizeof(DebugLineEntry));
    }
    ~Table() { buffer.code = nullptr; }
};

struct Lines : ::testing::Test {
    void TearDown() override { DebugInfo_FreeLineMaps(); }
    static int32_t LineOf(const char* text, int32_t position, std::string* file = nullptr) {
        DebugLineEntry e{0, position};
        char* name = nullptr;
        int32_t line = DebugInfo_GetSourceLine(&e, text, &name);
        if (file) *file = name ? name : "";
        MemoryManager_Free(name);
        return line;
    }
    static std::string TextOf(const char* text, int32_t position) {
        DebugLineEntry e{0, position};
        return DebugInfo_GetLineText(&e, text);
    }
};

class Capture : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char text[8192];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.push_back(text);
    }
    std::vector<std::string> lines;
};

} // namespace

TEST_F(Lines, ANewlineBelongsToTheLineItStarts) {
    const char* text = "a\nb\nc";
    const int32_t expected[] = {1, 2, 2, 3, 3, -1, -1};
    for (int32_t p = 0; p < 7; ++p) EXPECT_EQ(LineOf(text, p), expected[p]) << p;
    EXPECT_EQ(LineOf(text, -1), -1);
    // The text of a position, the newline counted with the line it starts; past the end: the
    // last line.
    const char* texts[] = {"a", "b", "b", "c", "c", "c", "c"};
    for (int32_t p = 0; p < 7; ++p) EXPECT_EQ(TextOf(text, p), texts[p]) << p;
    EXPECT_EQ(TextOf("first\nsecond\n", 99), "");
    EXPECT_EQ(TextOf("", 0), "");

    const DebugLineMap* map = DebugInfo_BuildLineMap(text);
    ASSERT_EQ(map->lineCount, 3);
    EXPECT_EQ(map->entries[3].start, 5); // the closing entry: the text's length
    EXPECT_EQ(DebugInfo_BuildLineMap(text), map) << "kept for the text's address";

    EXPECT_EQ(DebugInfo_GetSourceLine(nullptr, text), -1);
    EXPECT_STREQ(DebugInfo_GetLineText(nullptr, text), "<unknown source line>");
}

TEST_F(Lines, PositionsCountCodePoints) {
    const char* text = "\xC3\xA9t\xC3\xA9\nz\xE2\x82\xAC";  // "été\nz€"
    EXPECT_EQ(LineOf(text, 2), 1);
    EXPECT_EQ(LineOf(text, 3), 2);
    EXPECT_EQ(LineOf(text, 5), 2);
    EXPECT_EQ(LineOf(text, 6), -1);
    EXPECT_EQ(TextOf(text, 5), "z\xE2\x82\xAC");
    // A long line is cut before the character that would not fit in 255 bytes.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    std::string cut = TextOf(wide.c_str(), 10);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut, wide.substr(0, 254));
}

TEST_F(Lines, LineDirectivesRenameAndRenumberTheLinesAfterThem) {
    struct Case {
        const char* text;
        int32_t position;
        int32_t line;
        const char* file;
    } cases[] = {
        // "x\n#line scr_x 40\na\nb": the directive line reports 40, the lines after it 41, 42.
        {"x\n#line scr_x 40\na\nb", 0, 1, ""},
        {"x\n#line scr_x 40\na\nb", 17, 41, "scr_x"},
        {"x\n#line scr_x 40\na\nb", 19, 42, "scr_x"},
        // One character in (an indented marker), several blanks, a tab.
        {"x\n #line obj_a_Step_0 7\nq", 24, 8, "obj_a_Step_0"},
        {"x\n#line f \t 12\nq", 15, 13, "f"},
        // No number: 0, so the next line is 1.
        {"x\n#line f\nq", 10, 1, "f"},
        // The first line of a text is never a directive; two characters in is not one either.
        {"#line f 50\nq", 11, 2, ""},
        {"x\n  #line f 50\nq", 15, 3, ""},
        // A later directive replaces the file; lines before it keep theirs.
        {"x\n#line f 10\na\n#line g 3\nb", 13, 11, "f"},
        {"x\n#line f 10\na\n#line g 3\nb", 25, 4, "g"},
    };
    for (const Case& c : cases) {
        std::string file;
        EXPECT_EQ(LineOf(c.text, c.position, &file), c.line) << c.text << " @" << c.position;
        EXPECT_EQ(file, c.file) << c.text << " @" << c.position;
    }
    // Without the out argument only the line is answered.
    DebugLineEntry e{0, 17};
    EXPECT_EQ(DebugInfo_GetSourceLine(&e, "x\n#line scr_x 40\na\nb"), 41);
}

TEST_F(Lines, TheLastEntryAtOrBeforeAnOffset) {
    Table t({{4, 0}, {12, 5}, {20, 9}});
    EXPECT_EQ(DebugInfo_FindLineEntry(&t.buffer, 0), nullptr);
    EXPECT_EQ(DebugInfo_FindLineEntry(&t.buffer, 4), &t.entries[0]);
    EXPECT_EQ(DebugInfo_FindLineEntry(&t.buffer, 16), &t.entries[1]);
    EXPECT_EQ(DebugInfo_FindLineEntry(&t.buffer, 1000), &t.entries[2]);
    EXPECT_EQ(DebugInfo_FindLineEntry(nullptr, 8), nullptr);
    Table empty({});
    EXPECT_EQ(DebugInfo_FindLineEntry(&empty.buffer, 8), nullptr);
}

// --- The debug-symbol file ------------------------------------------------------------------

namespace {

struct Symbols : ::testing::Test {
    void TearDown() override { DebugInfo_ReleaseSymbols(); }
    static void Load(const std::vector<uint8_t>& bytes) {
        auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, bytes.data(), bytes.size());
        DebugInfo_LoadSymbols(copy, static_cast<uint32_t>(bytes.size()));
    }
    static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
    static uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static datafile::DebugSymbolWriter Sample() {
        datafile::DebugSymbolWriter w;
        w.SetCode(2, "a = 1;\nboom();\n", {{8, 7}, {0, 0}});
        w.SetCode(5, "", {{0, 0}});
        w.AddScriptName("scr_boom");
        w.AddInstanceName("inst_7A1C");
        w.AddInstanceName("inst_7A1D");
        return w;
    }
};

} // namespace

TEST_F(Symbols, TheWrittenFileReadsBack) {
    std::vector<uint8_t> bytes = Sample().Build();
    Load(bytes);
    uint32_t size = 0;
    ASSERT_NE(DebugInfo_GetSymbolFile(&size), nullptr);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(std::memcmp(DebugInfo_GetSymbolFile(nullptr), bytes.data(), bytes.size()), 0);

    const char* source = DebugInfo_GetCodeSource(2);
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source, "a = 1;\nboom();\n");
    VMBuffer* table = DebugInfo_GetLineTable(2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size, 16);
    EXPECT_EQ(DebugInfo_GetLineTable(2), table);
    const DebugLineEntry* entry = DebugInfo_FindLineEntry(table, 12);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->codeOffset, 8) << "sorted by the writer";
    EXPECT_EQ(DebugInfo_GetSourceLine(entry, source), 2);
    EXPECT_STREQ(DebugInfo_GetLineText(entry, source), "boom();");

    EXPECT_EQ(DebugInfo_GetCodeSource(5), nullptr) << "an empty source is none";
    EXPECT_NE(DebugInfo_GetLineTable(5), nullptr);
    for (int32_t none : {-1, 0, 1, 3, 6, 1000}) {
        EXPECT_EQ(DebugInfo_GetCodeSource(none), nullptr) << none;
        EXPECT_EQ(DebugInfo_GetLineTable(none), nullptr) << none;
    }
    EXPECT_EQ(DebugInfo_GetScriptCount(), 1);
    EXPECT_STREQ(DebugInfo_GetScriptName(0), "scr_boom");
    EXPECT_EQ(DebugInfo_GetInstanceCount(), 2);
    EXPECT_STREQ(DebugInfo_GetInstanceName(1), "inst_7A1D");
    EXPECT_EQ(DebugInfo_GetInstanceName(2), nullptr);

    // A bytecode unit of that index takes its source and line table.
    CCode unit(2, 0);
    DebugInfo_AttachToCode(&unit);
    EXPECT_EQ(unit.m_source, source);
    EXPECT_EQ(unit.m_lineTable, table);
}

TEST_F(Symbols, MalformedFilesKeepNoDebugData) {
    const std::vector<uint8_t> good = Sample().Build();
    // The DBGI chunk starts at 8: its payload at 16 is N (6), then 6 indices, M (2), 2 offsets.
    ASSERT_EQ(GetU32(good, 16), 6u);
    const size_t recordOffsets = 16 + 4 + 6 * 4 + 4;
    const uint32_t record = GetU32(good, recordOffsets);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fileKept;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b(good.begin(), good.end() - 1);
        cases.push_back({"cut short", b, false});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 4, 7);
        cases.push_back({"wrong length", b, false});
    }
    cases.push_back({"too short for a header", {'F', 'O', 'R', 'M'}, false});
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 16, 0x40000000u); // a code map larger than the chunk
        cases.push_back({"code count past the chunk", b, true});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, recordOffsets, static_cast<uint32_t>(b.size()) - 4); // a record past the end
        cases.push_back({"record at the end", b, true});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, record + 4, 0x10000000u); // line words past the end
        cases.push_back({"line words past the end", b, true});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, record, 3); // a text offset inside the header
        cases.push_back({"text in the header", b, true});
    }
    {
        std::vector<uint8_t> b = good;
        uint32_t text = GetU32(b, record);
        PutU32(b, text - 4, 0x7FFFFFF0u); // a text length past the end
        cases.push_back({"text length past the end", b, true});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, recordOffsets, record + 1); // an unaligned record
        cases.push_back({"unaligned record", b, true});
    }
    for (const Case& c : cases) {
        Load(c.bytes);
        EXPECT_EQ(DebugInfo_GetSymbolFile(nullptr) != nullptr, c.fileKept) << c.what;
        const char* source = DebugInfo_GetCodeSource(2);
        VMBuffer* table = DebugInfo_GetLineTable(2);
        EXPECT_TRUE(source == nullptr || table == nullptr) << c.what;
        DebugInfo_ReleaseSymbols();
    }
}

// --- Listings ---------------------------------------------------------------------------------

class Listing : public VmTest {};

TEST_F(Listing, OneLinePerInstruction) {
    int32_t sum = -1;
    ASSERT_TRUE(Function_Find("sum", &sum));
    auto word = [](uint32_t op, uint32_t t1, uint32_t t2, uint32_t low) { return op << 24 | t2 << 20 | t1 << 16 | low; };
    struct Case {
        std::vector<uint32_t> words; // the instruction at offset 0x40
        const char* text;            // what follows the padded name
        const char* name;
    } cases[] = {
        {{word(0x84, 15, 0, 0xFFFF)}, "-1", "push.i.e"},
        {{word(0xD9, 2, 0, 1), static_cast<uint32_t>(sum)}, "sum", "call.i"},
        {{word(0xD9, 2, 0, 1), 100003u}, "100003", "call.i"},
        {{0xB6000000u | (0x7FFFFFu & static_cast<uint32_t>(-3))}, "0x00000034", "b"},
        {{word(0xC0, 4, 0, 0), 1u}, "true", "push.b"},
        {{word(0xC0, 4, 0, 0), 2u}, "false", "push.b"},
        {{word(0x0C, 2, 5, 0)}, "", "add.i.v"},
        {{word(0xC0, 3, 0, 0), 0xFFFFFFFFu, 0x7FFFFFFFu}, "9223372036854775807", "push.l"},
        {{word(0xFF, 0, 0, 0xFFF5)}, "", "pushref"},
        {{word(0xFF, 0, 0, 0x0007)}, "", "break"},
        {{0x01000000u}, "", "unknown.d.d"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words(16, 0x9E000000u); // popz, so the case lies at 0x40
        words.insert(words.end(), c.words.begin(), c.words.end());
        VMBuffer buffer(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4));
        Capture console;
        int32_t next = Debug_DisassembleInstruction("case", &buffer, 0x40, &console);
        EXPECT_EQ(next, static_cast<int32_t>(words.size() * 4)) << c.name;
        ASSERT_EQ(console.lines.size(), 1u);
        const std::string& line = console.lines[0];
        // "[address] 00000040 : " then the bytes padded to 25 columns, the name padded to 46.
        EXPECT_EQ(line.substr(11, 11), "00000040 : ") << line;
        std::string bytes;
        for (size_t i = 0; i < c.words.size() * 4; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", reinterpret_cast<const uint8_t*>(c.words.data())[i]);
            bytes += hex;
        }
        EXPECT_EQ(line.substr(22, bytes.size()), bytes) << line;
        const size_t nameAt = 22 + std::max<size_t>(bytes.size(), 25);
        EXPECT_EQ(line.substr(nameAt, std::strlen(c.name)), c.name) << line;
        EXPECT_EQ(line.substr(nameAt + std::max<size_t>(10, std::strlen(c.name))), std::string(c.text) + "\n") << line;
    }
}

TEST_F(Listing, AWholeUnitAndACutInstruction) {
    ASSERT_TRUE(Load(R"(
.unit main
top:
  push.d 2.5
  conv.d.v
  bt top
  ret.v
)"));
    Capture console;
    Debug_DisassembleCode("main", program->Code("main"), &console);
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_NE(console.lines[0].find("2.500000"), std::string::npos) << console.lines[0];
    EXPECT_NE(console.lines[2].find("0x00000000"), std::string::npos) << console.lines[2];

    // An operand that runs past the block shows the bytes there are and ends the listing.
    const uint32_t cut[] = {0xC0000000u, 0x12345678u};
    VMBuffer buffer(reinterpret_cast<const uint8_t*>(cut), 8);
    Capture one;
    EXPECT_EQ(Debug_DisassembleInstruction("cut", &buffer, 0, &one), 8);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_NE(one.lines[0].find("0000c07856341"), std::string::npos) << one.lines[0];
    EXPECT_EQ(Debug_DisassembleInstruction("cut", &buffer, 8, &one), 8);
    EXPECT_EQ(one.lines.size(), 1u);
}

// --- The script error report --------------------------------------------------------------

TEST_F(Listing, ScriptErrorsOfBytecodeNameTheSourceLine) {
    ASSERT_TRUE(Load(R"(
.unit failing
  push.i 1
  popz.i
  call.i boom 0
  ret.v
.unit callv
  push.i 0
  conv.i.v
  push.i 99999
  conv.i.v
  callv.v 0
  ret.v
)"));
    struct Case {
        const char* unit;
        int32_t offset; // of the failing instruction
        const char* source;
        const char* where;
        const char* headline;
        int32_t line;
    } cases[] = {
        // The script is the innermost stack-trace record: the built-in that raised.
        {"failing", 8, "a = 1;\nboom();\n", " at boom (line 2) - boom();\n", "ERROR in action number 1\n", 2},
        // Else the source name that a directive gives, or the code's name.
        {"callv", 16, "#x\n#line scr_fail 20\ncall();", " at scr_fail (line 21) - call();\n", "ERROR in action number 1\n", 21},
        {"callv", 16, "a;\ncall();", " at callv (line 2) - call();\n", "ERROR in action number 1\n", 2},
        // An object event's source names its action number.
        {"callv", 16, "#x\n#line kwl_Object_o_Step_2 1\ncall();", " at kwl_Object_o_Step_2 (line 2) - call();\n",
         "ERROR in action number 2\n", 2},
    };
    for (const Case& c : cases) {
        CCode* code = program->Code(c.unit);
        const char* at = std::strstr(c.source, "boom") ? std::strstr(c.source, "boom") : std::strstr(c.source, "call");
        Table t({{0, 0}, {c.offset, static_cast<int32_t>(at - c.source)}});
        code->m_lineTable = &t.buffer;
        code->m_source = c.source;
        Value out;
        std::string longMessage;
        double line = -1;
        try {
            Exec(c.unit, &out.v);
        } catch (const VXKWLException& e) {
            ASSERT_EQ(RValue_Kind(&e.m_value), VALUE_OBJECT);
            longMessage = RValue_StringOrEmpty(VXObjectBase_FindNamedMember(e.m_value.obj, "longMessage"));
            line = RValue_ToReal(VXObjectBase_FindNamedMember(e.m_value.obj, "line"));
        }
        EXPECT_NE(longMessage.find(c.where), std::string::npos) << longMessage;
        EXPECT_EQ(longMessage.find(c.headline), 0u) << longMessage;
        EXPECT_EQ(line, c.line);
        code->m_lineTable = nullptr;
        code->m_source = "";
    }
    DebugInfo_FreeLineMaps();
    // Without debug information the position is the code's name.
    std::string longMessage;
    try {
        Value out;
        Exec("callv", &out.v);
    } catch (const VXKWLException& e) {
        longMessage = RValue_StringOrEmpty(VXObjectBase_FindNamedMember(e.m_value.obj, "longMessage"));
    }
    EXPECT_NE(longMessage.find("\nat callv\n"), std::string::npos) << longMessage;
}
