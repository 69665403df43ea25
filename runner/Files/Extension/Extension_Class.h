#pragma once
// What the EXTN chunk describes: packages of files, each file with its functions, and the
// packages' typed options. Texts are owned copies; a setter replaces the old copy.
#include <cstdint>
#include <string>
#include <vector>

class CExtensionPackage;

constexpr int32_t kExtensionMaxArguments = 16;

// Argument and return kinds of extension functions.
enum ExtensionValueKind : int32_t { EXTENSION_KIND_TEXT = 1, EXTENSION_KIND_REAL = 2 };

class CExtensionFunction {
public:
    CExtensionFunction();
    virtual ~CExtensionFunction() = default;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    const char* GetExternalName() const { return m_externalName.c_str(); }
    void SetExternalName(const char* name) { m_externalName = name ? name : ""; }
    int32_t GetCallKind() const { return m_callKind; }
    void SetCallKind(int32_t kind) { m_callKind = kind; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    // As the data file gives it, which may lie outside 0..16; native binding refuses those.
    int32_t GetArgumentCount() const { return m_argumentCount; }
    void SetArgumentCount(int32_t count) { m_argumentCount = count; }
    // Kinds past the 16th are neither stored nor read: 0 for an index outside 0..15.
    int32_t GetArgumentKind(int32_t index) const;
    void SetArgumentKind(int32_t index, int32_t kind);
    int32_t GetReturnKind() const { return m_returnKind; }
    void SetReturnKind(int32_t kind) { m_returnKind = kind; }
    CExtensionPackage* GetPackage() const { return m_package; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }

private:
    std::string m_name;
    std::string m_externalName;
    int32_t m_callKind = 0;
    int32_t m_id = 0;
    int32_t m_argumentCount = -1;
    int32_t m_argumentKinds[kExtensionMaxArguments];
    int32_t m_returnKind = EXTENSION_KIND_REAL;
    CExtensionPackage* m_package = nullptr;
};

// File kind 5: functions that are never called natively.
constexpr int32_t kExtensionFileNoNativeCalls = 5;

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    const char* GetFileName() const { return m_fileName.c_str(); }
    void SetFileName(const char* name) { m_fileName = name ? name : ""; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const char* GetInitFunction() const { return m_init.c_str(); }
    void SetInitFunction(const char* name) { m_init = name ? name : ""; }
    const char* GetFinalFunction() const { return m_final.c_str(); }
    void SetFinalFunction(const char* name) { m_final = name ? name : ""; }

    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_functions.size()); }
    // Functions past the new count are destroyed; added slots get new functions.
    void SetFunctionCount(int32_t count);
    CExtensionFunction* GetFunction(int32_t index) const;

private:
    std::string m_fileName;
    int32_t m_kind = 0;
    std::string m_init;
    std::string m_final;
    std::vector<CExtensionFunction*> m_functions;
};

// Option kinds.
enum ExtensionOptionKind : int32_t {
    EXTENSION_OPTION_BOOL = 0,
    EXTENSION_OPTION_NUMBER = 1,
    EXTENSION_OPTION_TEXT = 2,
};

class CExtensionOption {
public:
    CExtensionOption() = default;
    virtual ~CExtensionOption() = default;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    // The value as base64 of its text form.
    const char* GetValue() const { return m_value.c_str(); }
    void SetValue(const char* value) { m_value = value ? value : ""; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    std::string m_name;
    std::string m_value;
    int32_t m_kind = 0;
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    // Empties the package; its origin becomes "temp" and a random number below 999 (which
    // advances the script random generator).
    void Clear();

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    const char* GetVersion() const { return m_version.c_str(); }
    void SetVersion(const char* version) { m_version = version ? version : ""; }
    const char* GetOrigin() const { return m_origin.c_str(); }
    void SetOrigin(const char* origin) { m_origin = origin ? origin : ""; }
    // Stored and never read by the runner.
    const char* GetFourthText() const { return m_fourth.c_str(); }
    void SetFourthText(const char* text) { m_fourth = text ? text : ""; }

    int32_t GetFileCount() const { return static_cast<int32_t>(m_files.size()); }
    void SetFileCount(int32_t count);
    CExtensionFile* GetFile(int32_t index) const;
    int32_t GetOptionCount() const { return static_cast<int32_t>(m_options.size()); }
    void SetOptionCount(int32_t count);
    CExtensionOption* GetOption(int32_t index) const;

private:
    std::string m_name;
    std::string m_version;
    std::string m_origin;
    std::string m_fourth;
    std::vector<CExtensionFile*> m_files;
    std::vector<CExtensionOption*> m_options;
};
