/*
 * Opens a collector file for a run and makes the empty error table that a run fills. Before
 * reading, the file's folder is written into the text DSN. Format errors become a rejected check
 * with the problem text, while other read errors propagate.
 */
#include "LumoBusiness63/scanentry/CollectorRun.h"

#include <filesystem>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/IniFiles.h"

namespace LumoBusiness63 {

namespace {

std::string RemoveAll(std::string text, const std::string& what) {
    if (what.empty()) return text;
    // The search resumes where the erased text was, so text joined by an erase is removed too; an
    // empty needle returns early because the search would never advance.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace

GatherFileCheck OpenCollectorFile(const std::string& path, const std::string& requiredColumn,
                                  CollectorFile& file) {
    if (TrimBlanks(path).empty()) return {};
    const std::string bare = std::filesystem::path(path).filename().string();
    // Lowercases both and cuts out every occurrence of the file name, e.g. C:\Data\Scan.txt gives
    // c:\data\.
    const std::string folder = RemoveAll(ToLowerAscii(path), ToLowerAscii(bare));
    const std::string dsn = Session().appPath + "Text.DSN";
    WriteIni(folder, "DefaultDir", "ODBC", dsn);
    WriteIni(folder, "DBQ", "ODBC", dsn);
    try {
        file = ReadCollectorFile(path);
    } catch (const CollectorFormatError& e) {
        return {false, e.Problem()};
    }
    for (const std::string& name : file.names)
        if (EqualsNoCase(name, requiredColumn)) return {true, {}};
    return {};
}

std::shared_ptr<Recordset> NewErrorLines(std::initializer_list<ErrorLineColumn> columns) {
    auto errors = std::make_shared<Recordset>();
    for (const ErrorLineColumn& c : columns) errors->Fields().Append(c.name, c.type, c.width);
    errors->SetCursorLocation(CursorLocation::Client);
    errors->SetCursorType(CursorType::Keyset);
    errors->SetLockType(LockType::BatchOptimistic);
    errors->Open();
    return errors;
}

}  // namespace LumoBusiness63
