#include "Files/Extension/Extension_Class.h"

#include <string>

#include "Files/Base/Common.h"

namespace {

// Shrinks (destroying the dropped entries) or grows (adding new ones) an owning array.
template <typename T>
void SetOwnedCount(std::vector<T*>& items, int32_t count) {
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    for (size_t i = n; i < items.size(); ++i) delete items[i];
    size_t old = items.size();
    items.resize(n);
    for (size_t i = old; i < n; ++i) items[i] = new T();
}

template <typename T>
T* OwnedAt(const std::vector<T*>& items, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : nullptr;
}

} // namespace

CExtensionFunction::CExtensionFunction() {
    for (int32_t& kind : m_argumentKinds) kind = EXTENSION_KIND_REAL;
}

int32_t CExtensionFunction::GetArgumentKind(int32_t index) const {
    return index >= 0 && index < kExtensionMaxArguments ? m_argumentKinds[index] : 0;
}

void CExtensionFunction::SetArgumentKind(int32_t index, int32_t kind) {
    if (index >= 0 && index < kExtensionMaxArguments) m_argumentKinds[index] = kind;
}

CExtensionFile::~CExtensionFile() { SetFunctionCount(0); }

void CExtensionFile::SetFunctionCount(int32_t count) { SetOwnedCount(m_functions, count); }

CExtensionFunction* CExtensionFile::GetFunction(int32_t index) const { return OwnedAt(m_functions, index); }

CExtensionPackage::CExtensionPackage() { Clear(); }

CExtensionPackage::~CExtensionPackage() {
    SetFileCount(0);
    SetOptionCount(0);
}

void CExtensionPackage::Clear() {
    m_name.clear();
    m_version.clear();
    m_fourth.clear();
    m_origin = "temp" + std::to_string(Random_IntBelow(999));
    SetFileCount(0);
    SetOptionCount(0);
}

void CExtensionPackage::SetFileCount(int32_t count) { SetOwnedCount(m_files, count); }
CExtensionFile* CExtensionPackage::GetFile(int32_t index) const { return OwnedAt(m_files, index); }
void CExtensionPackage::SetOptionCount(int32_t count) { SetOwnedCount(m_options, count); }
CExtensionOption* CExtensionPackage::GetOption(int32_t index) const { return OwnedAt(m_options, index); }
