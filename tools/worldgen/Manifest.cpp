#include "Manifest.h"

#include <fstream>
#include <utility>

namespace worldgen {

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

} // namespace

int Table::Column(const std::string& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Table::Cell(size_t row, const std::string& column) const {
    static const std::string none;
    int c = Column(column);
    return c < 0 ? none : rows[row][static_cast<size_t>(c)];
}

int Table::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : it->second;
}

void Table::AddRow(std::vector<std::string> cells) {
    if (cells.size() >= 2) m_byName.emplace(cells[1], static_cast<int>(rows.size()));
    rows.push_back(std::move(cells));
}

bool ReadTable(const std::string& path, Table& table, std::string* error) {
    table = Table{};
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    table.columns = Split(line);
    for (size_t number = 2; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        std::vector<std::string> cells = Split(line);
        if (cells.size() != table.columns.size()) {
            if (error) *error = path + ":" + std::to_string(number) + ": " + std::to_string(cells.size()) +
                                " cells under " + std::to_string(table.columns.size()) + " columns";
            return false;
        }
        if (cells.size() >= 2) table.m_byName.emplace(cells[1], static_cast<int>(table.rows.size()));
        table.rows.push_back(std::move(cells));
    }
    return true;
}

uint32_t NameHash(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

bool LoadManifest(const std::string& directory, Manifest& manifest, std::string* error) {
    return ReadTable(directory + "/objects.tsv", manifest.objects, error) &&
           ReadTable(directory + "/rooms.tsv", manifest.rooms, error) &&
           ReadTable(directory + "/placements.tsv", manifest.placements, error) &&
           ReadTable(directory + "/paths.tsv", manifest.paths, error) &&
           ReadTable(directory + "/sprites.tsv", manifest.sprites, error) &&
           ReadTable(directory + "/fonts.tsv", manifest.fonts, error) &&
           ReadTable(directory + "/sounds.tsv", manifest.sounds, error) &&
           ReadTable(directory + "/shaders.tsv", manifest.shaders, error);
}

} // namespace worldgen
