#pragma once
// The game's asset manifest (game/assets/*.tsv) as the world generator reads it: one table per
// file, rows of tab-separated text under a line of column names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace worldgen {

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    // Index of a column, or -1.
    int Column(const std::string& name) const;
    // The cell of a row under a column ("" when the column is missing).
    const std::string& Cell(size_t row, const std::string& column) const;
    // Row whose "name" column (the second) equals `name`, or -1.
    int Find(const std::string& name) const;
    // Appends a row (its cells under `columns`), found by its name like a row read from a file.
    void AddRow(std::vector<std::string> cells);

private:
    friend bool ReadTable(const std::string&, Table&, std::string*);
    std::map<std::string, int> m_byName;
};

// False, with a message naming the file and line, for a missing file or a row whose cell count
// differs from the header's.
bool ReadTable(const std::string& path, Table& table, std::string* error);

struct Manifest {
    Table objects, rooms, placements, paths, sprites, fonts, sounds, shaders;
};

bool LoadManifest(const std::string& directory, Manifest& manifest, std::string* error);

// A hash of an asset's name (FNV-1a) that its placeholder picture or tone is drawn from: the
// same on every machine and build.
uint32_t NameHash(const std::string& name);

} // namespace worldgen
