#include "Files/Support/Support_CSV.h"

#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// The line-structure scan shared by counting rows and finding line starts: double quotes open a
// quoted run outside quotes; inside one, a quote closes it unless it is the second of a pair (or
// the first of one); line breaks inside quotes belong to the field.
struct LineScan {
    bool inQuotes = false;
    int32_t quoteRun = 0;
    bool afterCR = false;
    bool atLineStart = true;

    enum Kind { kContent, kLineEnd, kBlankBreak };
    // What the character at text[i] is to the line structure.
    Kind Step(const char* text, size_t i, size_t size) {
        char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                ++quoteRun;
                bool nextQuote = i + 1 < size && text[i + 1] == '"';
                if (quoteRun % 2 != 0 && !nextQuote) {
                    inQuotes = false;
                    quoteRun = 0;
                }
            } else {
                quoteRun = 0;
            }
            afterCR = atLineStart = false;
            return kContent;
        }
        if (c == '\r' || c == '\n') {
            // A break right after another, or at the start, ends no row: blank lines are no rows.
            bool blank = afterCR || atLineStart;
            afterCR = c == '\r';
            atLineStart = c == '\n';
            return blank ? kBlankBreak : kLineEnd;
        }
        if (c == '"') {
            inQuotes = true;
            quoteRun = 0;
        }
        afterCR = atLineStart = false;
        return kContent;
    }
};

// Splits one line into fields: outside quotes a quote opens quoting and a comma ends the field;
// inside, a doubled quote is one quote and a lone one closes quoting. Quote characters are dropped.
void SplitFields(const char* line, std::vector<std::string>* fields) {
    fields->assign(1, std::string());
    bool quoted = false;
    for (const char* p = line; *p; ++p) {
        if (quoted) {
            if (*p == '"') {
                if (p[1] == '"') {
                    fields->back() += '"';
                    ++p;
                } else {
                    quoted = false;
                }
            } else {
                fields->back() += *p;
            }
        } else if (*p == '"') {
            quoted = true;
        } else if (*p == ',') {
            fields->emplace_back();
        } else {
            fields->back() += *p;
        }
    }
}

} // namespace

int32_t LoadCSVToGrid(const char* name) {
    if (!name) return -1;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    if (FileExistsInSaveArea(name)) data = ReadSaveFile(name, &size);
    else if (FileExistsInBundle(name)) data = ReadBundleFile(name, &size);
    else return -1;
    // A file that cannot be read is empty. The text gets a terminating zero.
    std::vector<char> text;
    if (data) text.assign(data, data + size);
    MemoryManager_Free(data);
    text.push_back('\0');
    return CSV_TextToGrid(text.data(), text.size() - 1, name);
}

int32_t CSV_TextToGrid(char* text, size_t size, const char* name) {
    size_t start = size > 2 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF ? 3 : 0;
    char* body = text + start;
    size_t length = size - start;
    for (size_t i = 0; i < length; ++i)
        if (body[i] == '\0') length = i;

    // Rows: the lines with content. Line breaks outside quotes become terminators, and each
    // row's first character is remembered.
    std::vector<char*> rows;
    LineScan scan;
    for (size_t i = 0; i < length; ++i) {
        bool lineStart = scan.afterCR || scan.atLineStart;
        switch (scan.Step(body, i, length)) {
        case LineScan::kContent:
            if (lineStart) rows.push_back(body + i);
            break;
        case LineScan::kLineEnd:
        case LineScan::kBlankBreak: body[i] = '\0'; break;
        }
    }
    if (rows.empty()) return -1;

    int64_t columns = 1;
    LineScan first;
    for (size_t i = 0; rows[0][i]; ++i) {
        bool outside = !first.inQuotes;
        first.Step(rows[0], i, length);
        if (outside && rows[0][i] == ',') ++columns;
    }
    if (columns * int64_t(rows.size()) > kCsvMaxCells) {
        g_DebugConsole.Output("load_csv - %s has %lld x %zu cells, more than %lld\n", name, static_cast<long long>(columns),
                              rows.size(), static_cast<long long>(kCsvMaxCells));
        return -1;
    }
    RValue handle = {};
    Fast_ds_grid_create(&handle, static_cast<int32_t>(columns), static_cast<int32_t>(rows.size()));
    int32_t index = Ref_Index(handle.v64);
    CDS_Grid* grid = g_DsGrids.Get(index);
    if (!grid) return -1;
    std::vector<std::string> fields;
    RValue cell = {};
    for (size_t j = 0; j < rows.size(); ++j) {
        SplitFields(rows[j], &fields);
        for (size_t k = 0; k < fields.size() && int64_t(k) < columns; ++k) {
            RValue_InitString(&cell, fields[k].c_str());
            grid->StoreCell(static_cast<int32_t>(k), static_cast<int32_t>(j), &cell);
            RValue_Release(&cell);
        }
    }
    return index;
}
