// The front end shared by both import windows: settings, opening the file, the error set and
// the dictionary inserts.
#include <filesystem>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/BillImport.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63::ImportFront {

namespace {
// Width of the message column added to the error set.
constexpr std::int64_t ErrorTextSize = 100;
// Narrowest width of a copied source column in the error set.
constexpr std::int64_t ShortestColumn = 50;
}  // namespace

ImportFileKind KindOfChosenPath(const std::string& path) {
    return ImportKindOfPath(path);
}

bool SeparatorMissing(const ImportChoice& choice) {
    // Only the delimited text format (formatIndex 2) needs a separator character; tab and CSV
    // files never count as missing one.
    return choice.kind == ImportFileKind::Text && choice.formatIndex == 2 &&
           TrimBlanks(choice.splitChar).empty();
}

std::string FolderOfFile(const std::string& fileName) {
    // Both the path and the file name are lowercased before they are compared. "/Data/Bills.TXT"
    // gives "/data/". A path with no file name part is returned whole, lowercased.
    const std::string path = ToLowerAscii(TrimBlanks(fileName));
    const std::string bare =
        ToLowerAscii(std::filesystem::path(TrimBlanks(fileName)).filename().string());
    if (!bare.empty() && path.ends_with(bare)) return path.substr(0, path.size() - bare.size());
    return path;
}

void SetFileConfig(const std::string& fileName, bool withDbq) {
    // The folder is passed to WriteIni with the key DefaultDir, and with DBQ only when withDbq is
    // set, in the ODBC section of Text.DSN in the application path.
    WithTrail("SetFileConfig", [&](Steps& at) {
        at(1);
        const std::string folder = FolderOfFile(fileName);
        const std::string dsn = Session().appPath + "Text.DSN";
        at(2);
        WriteIni(folder, "DefaultDir", "ODBC", dsn);
        at(3);
        if (withDbq) WriteIni(folder, "DBQ", "ODBC", dsn);
    });
}

std::shared_ptr<Recordset> OpenFile(const ImportChoice& choice, ImportView& view) {
    return WithTrail("OpenFile", [&](Steps& at) -> std::shared_ptr<Recordset> {
        at(1);
        // With no file kind chosen, nothing is read and null is returned.
        if (choice.kind == ImportFileKind::None) return nullptr;
        ImportSource source;
        source.path = TrimBlanks(choice.fileName);
        source.kind = choice.kind;
        // formatIndex 1 is tab, 2 is delimited, and any other index, 0 included, is CSV.
        source.format = choice.formatIndex == 1   ? TextFormat::Tab
                        : choice.formatIndex == 2 ? TextFormat::Delimited
                                                  : TextFormat::Csv;
        source.separator = TrimBlanks(choice.splitChar);
        source.sheet = TrimBlanks(choice.sheet);
        at(2);
        try {
            return ReadImportSource(
                source, [&](std::int64_t done, std::int64_t total) { view.Progress(done, total); });
        } catch (const LumoError& e) {
            // NoSuchSheet throws SyntaxError, so a missing worksheet shows the bad-sheet message,
            // moves the focus to the sheet box and returns null. Every other error is rethrown.
            if (e.Number() != ErrorNumber::SyntaxError) throw;
            Ui().Message(ImportText::BadSheet, MessageIcon::Critical, MessageButtons::OK,
                         DefaultButton::First, ImportText::Prompt);
            view.FocusSheet();
            return nullptr;
        }
    });
}

std::shared_ptr<Recordset> CreateErrorRS(Recordset& source) {
    return WithTrail("CreateErrorRS", [&](Steps& at) {
        at(1);
        auto errors = std::make_shared<Recordset>();
        errors->SetCursorLocation(CursorLocation::Client);
        at(2);
        // The values are written as text, so the columns are text: a value that the source's
        // guessed type could not hold is listed as it is.
        for (int i = 0; i < source.FieldCount(); ++i) {
            const FieldDef& def = source.FieldDefinition(i);
            errors->Fields().Append(def.name, DataType::VarChar,
                                    std::max<std::int64_t>(def.definedSize, ShortestColumn));
        }
        errors->Fields().Append(ImportText::ErrorColumn, DataType::VarChar, ErrorTextSize);
        at(3);
        errors->Open();
        return errors;
    });
}

// Copies the source's current record as text, puts the message in the last column and saves the
// new row.
void AddErrorRow(Recordset& errors, Recordset& source, const std::string& message) {
    errors.AddNew();
    for (int i = 0; i < source.FieldCount(); ++i)
        errors.SetValue(i, Value(source.GetValue(i).Text()));
    errors.SetValue(source.FieldCount(), Value(message));
    errors.Update();
}

std::string InsertDictSql(const std::string& table, const std::string& field,
                          const std::string& value) {
    const std::string t = SqlName(table), f = SqlName(field), v = SqlText(value);
    // For table Color, field ColorID and value Red this builds IF NOT Exists(SELECT * FROM [Color]
    // WHERE [ColorID]='Red') INSERT INTO [Color]([ColorID]) VALUES('Red'), so a value already
    // present is not inserted again.
    return "IF NOT Exists(SELECT * FROM [" + t + "] WHERE [" + f + "]='" + v + "')" +
           "   INSERT INTO [" + t + "]([" + f + "]) VALUES('" + v + "')";
}

void InsertDict(const std::string& table, const std::string& field, const std::string& value) {
    WithTrail("InsertDict", [&](Steps& at) {
        at(1);
        Session().Db().Execute(InsertDictSql(table, field, value), nullptr,
                               CommandOption::Text | CommandOption::ExecuteNoRecords);
    });
}

std::shared_ptr<Recordset> OpenChosenFile(const ImportChoice& choice, ImportView& view,
                                          bool withDbq, Steps& at) {
    at(1);
    if (SeparatorMissing(choice)) {
        Ui().Message(ImportText::NoSeparator, MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, ImportText::Prompt);
        view.FocusSplitChar();
        return nullptr;
    }
    at(2);
    SetFileConfig(choice.fileName, withDbq);
    at(3);
    return OpenFile(choice, view);
}

}  // namespace LumoBusiness63::ImportFront
