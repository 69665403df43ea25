// The runner-options chunk (OPTN) and the extension-package chunk (EXTN).
#include "datafile/DataFileWriter.h"

namespace datafile {

void Writer::Options(const OptionsEntry& options) {
    ChunkBuilder& c = Chunk("OPTN");
    c.I32(options.marker).I32(options.version).U64(options.flags).U32(0).U32(options.windowColour).Zeros(36);
    c.U32(static_cast<uint32_t>(options.constants.size()));
    for (const auto& [name, value] : options.constants) c.String(name).String(value);
}

} // namespace datafile

namespace datafile {

namespace {

std::string Base64(const std::string& text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    if (i < text.size()) {
        uint32_t v = uint32_t(uint8_t(text[i])) << 16 | (i + 1 < text.size() ? uint32_t(uint8_t(text[i + 1])) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}


} // namespace

void Writer::Extensions(const std::vector<ExtensionPackageEntry>& packages) {
    ChunkBuilder& c = Chunk("EXTN");
    std::vector<Label> records = WriteOffsetList(*this, c, packages);
    for (size_t p = 0; p < packages.size(); ++p) {
        const ExtensionPackageEntry& package = packages[p];
        if (!package.present) continue;
        Label files = NewLabel(), options = NewLabel();
        c.Place(records[p]).String(package.origin).String(package.name).String(package.version);
        c.String(package.fourth, true).Ref(files).Ref(options);
        c.Place(files);
        std::vector<Label> fileRecords = WriteOffsetList(*this, c, package.files);
        for (size_t f = 0; f < package.files.size(); ++f) {
            const ExtensionFileEntry& file = package.files[f];
            if (!file.present) continue;
            c.Place(fileRecords[f]).String(file.fileName).String(file.finalFunction, true).String(file.initFunction, true);
            c.I32(file.kind);
            std::vector<Label> functionRecords = WriteOffsetList(*this, c, file.functions);
            for (size_t k = 0; k < file.functions.size(); ++k) {
                const ExtensionFunctionEntry& fn = file.functions[k];
                if (!fn.present) continue;
                c.Place(functionRecords[k]).String(fn.name).I32(fn.id).I32(fn.callKind).I32(fn.returnKind);
                c.String(fn.externalName).I32(fn.overrideCount ? fn.count : static_cast<int32_t>(fn.kinds.size()));
                for (int32_t kind : fn.kinds) c.I32(kind);
            }
        }
        c.Place(options);
        std::vector<Label> optionRecords = WriteOffsetList(*this, c, package.options);
        for (size_t o = 0; o < package.options.size(); ++o) {
            const ExtensionOptionEntry& option = package.options[o];
            if (!option.present) continue;
            c.Place(optionRecords[o]).String(option.name).String(Base64(option.value)).I32(option.kind);
        }
    }
}

} // namespace datafile
