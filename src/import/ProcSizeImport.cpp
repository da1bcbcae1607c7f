// The process-size import: one part line per part with a measurement per size column.
#include <set>
#include <unordered_map>

#include "ImportStaging.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/BillImport.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

using namespace ImportDetail;

namespace {

// Looks up the column by heading and returns its value as trimmed text. A column the file does not
// have gives an empty string rather than an error, so callers can read columns the file may lack.
std::string TextOf(Recordset& source, const std::string& column) {
    const int i = source.Fields().Find(column);
    return i < 0 ? std::string() : TrimBlanks(source.GetValue(i).Text());
}

}  // namespace

ProcSizeImport::ProcSizeImport(ProcSizeImportRequest request, int sizeCount)
    : request_(std::move(request)), sizeCount_(sizeCount) {}
ProcSizeImport::~ProcSizeImport() = default;

// Builds the format help for the given number of size columns. With sizeCount 3 the text ends with
// "S1~S3)".
std::string ProcSizeImport::HelpText(int sizeCount) {
    return "导入文件格式:\r\n\r\n必备字段:手工单号,部位,误差,单位,尺码种类,尺码列(S1~S" +
           std::to_string(sizeCount) + ")";
}

// Matches each heading against the required names after ASCII upper-casing, so a heading "s1"
// satisfies "S1". Returns the names not found, in the order of the required list. hasError is set
// only by a heading that is exactly "误差" and matched no required name. That column is not in the
// required list, so its absence is never reported.
std::vector<std::string> ProcSizeImport::MissingColumns(Recordset& source, int sizeCount,
                                                        bool& hasError) {
    std::vector<std::string> required = {"手工单号", "部位", "单位", "尺码种类"};
    for (int i = 1; i <= sizeCount; ++i) required.push_back("S" + std::to_string(i));
    // One flag per required name, so a heading that appears twice still counts once.
    std::vector<bool> found(required.size(), false);
    hasError = false;
    for (int f = 0; f < source.FieldCount(); ++f) {
        const std::string& heading = source.FieldDefinition(f).name;
        const std::string upper = ToUpperAscii(heading);
        bool matched = false;
        for (std::size_t r = 0; r < required.size(); ++r)
            if (upper == required[r]) {
                found[r] = true;
                matched = true;
            }
        if (!matched && heading == "误差") hasError = true;
    }
    std::vector<std::string> missing;
    for (std::size_t r = 0; r < required.size(); ++r)
        if (!found[r]) missing.push_back(required[r]);
    return missing;
}

// Besides checking the headings, this leaves hasError_ set for this file through MissingColumns.
bool ProcSizeImport::JudgeFormat(Recordset& source) {
    return WithTrail("JudgeFormat", [&](Steps& at) {
        at(1);
        const auto missing = MissingColumns(source, sizeCount_, hasError_);
        if (missing.empty()) return true;
        at(2);
        std::string list;
        // Each missing name is bracketed in required order. If "单位" and "S2" are missing, the list
        // is "[单位][S2]".
        for (const auto& name : missing) list += "[" + name + "]";
        Ui().Message(std::string(ImportText::BadFormat) + "\r\n" + ImportText::MissingColumns +
                         "\r\n" + list,
                     MessageIcon::Critical, MessageButtons::OK, DefaultButton::First,
                     ImportText::Prompt);
        return false;
    });
}

// Works on a read-only clone, so the source's own cursor is not moved before Import runs. Every
// row must have the first row's manual number and size class, compared exactly as stored and
// without trimming. Any mismatch stops with a message. A repeated part, compared trimmed and
// upper-cased as Import groups it, only asks whether to go on, because Import merges those rows
// into one line. A file without rows passes.
bool ProcSizeImport::CheckData(Recordset& source) {
    return WithTrail("CheckData", [&](Steps& at) {
        at(1);
        auto rows = source.Clone(LockType::ReadOnly);
        // With no rows there is nothing to compare, and MoveFirst is not called.
        if (rows->RecordCount() == 0) return true;
        rows->MoveFirst();
        const std::string manual = rows->Collect("手工单号").Text();
        const std::string sizeClass = rows->Collect("尺码种类").Text();
        bool manualDiffers = false, classDiffers = false, repeated = false;
        std::set<std::string> parts;
        at(2);
        for (; !rows->Eof(); rows->MoveNext()) {
            if (rows->Collect("手工单号").Text() != manual) manualDiffers = true;
            if (rows->Collect("尺码种类").Text() != sizeClass) classDiffers = true;
            // insert returns false in .second when the key was already in the set. That marks a
            // repeated part.
            if (!parts.insert(ToUpperAscii(TrimBlanks(rows->Collect("部位").Text()))).second)
                repeated = true;
        }
        at(3);
        std::string notes;
        if (manualDiffers) notes = "[手工单号]数据不一致";
        // Both notes can appear together, separated by a line break.
        if (classDiffers)
            notes += (notes.empty() ? "" : "\r\n") + std::string("[尺码种类]数据不一致");
        if (!notes.empty()) {
            Ui().Message(notes, MessageIcon::Critical, MessageButtons::OK, DefaultButton::First,
                         ImportText::Prompt);
            return false;
        }
        at(4);
        // Any answer other than No goes on with the repeated parts merged.
        if (repeated &&
            Ui().Message(ImportText::RepeatedPart, MessageIcon::Information, MessageButtons::YesNo,
                         DefaultButton::First, ImportText::Question) == MessageResult::No)
            return false;
        return true;
    });
}

// Runs the steps in the order they depend on each other: open the chosen file, check the headings,
// check the data, then stage the lines. Any exception, including the row-numbered ones from
// Import, ends in one error box that carries the last step reached, and the method returns false.
// The refused rows are shown only when there are some.
bool ProcSizeImport::ImportButton(const ImportChoice& choice, ImportView& view) {
    Steps at;
    try {
        auto source = ImportFront::OpenChosenFile(choice, view, /*withDbq=*/false, at);
        // A null source ends the import without a message.
        if (!source) return false;
        at(4);
        if (!JudgeFormat(*source)) return false;
        at(5);
        if (!CheckData(*source)) return false;
        at(6);
        Import(*source, view);
        at(7);
        // The file's record set is released before the results are shown.
        source.reset();
        at(8);
        if (errors_->RecordCount() > 0) view.ShowResult(errors_);
        return true;
    } catch (...) {
        ShowErrorBox(ImportText::ImportFailed, ImportText::ErrorTitle, at);
        return false;
    }
}

// Returns the refusal text for a row whose size class has no entry in DictSize, or nullopt when it
// has one. Results are cached in sizeClasses_ by the class text, so each distinct class is looked
// up once for the life of this object. An unknown class is cached as false as well.
std::optional<std::string> ProcSizeImport::JudgeInfo(Recordset& source) {
    return WithTrail("JudgeInfo", [&](Steps& at) -> std::optional<std::string> {
        at(1);
        const std::string sizeClass = TextOf(source, "尺码种类");
        auto it = sizeClasses_.find(sizeClass);
        if (it == sizeClasses_.end()) {
            std::int16_t count = 0;
            LookupValue("DictSize", "Size_Class", sizeClass, "Size_Class", {}, &count);
            it = sizeClasses_.emplace(sizeClass, count > 0).first;
        }
        if (it->second) return std::nullopt;
        return "尺码种类[" + sizeClass + "]不存在!";
    });
}

// Groups the accepted rows by part, compared ASCII upper-cased, into one goods line each. A line's
// size fields are the sums of its rows' size columns. The staged lines replace the bill's lines
// only after every row has been read. The header's values come from the last accepted row. Refused
// rows go to errors_ with their reason. An exception inside a row is rethrown with the file's row
// number, which ends the whole import.
void ProcSizeImport::Import(Recordset& source, ImportView& view) {
    WithTrail("ImportData", [&](Steps& at) {
        at(1);
        if (!request_.rsMain || !request_.rsGoods)
            throw LumoError(ErrorNumber::InvalidArgument, "The bill's record sets are missing");
        // errors_ is rebuilt for each import, so ImportButton shows only this file's refusals.
        errors_ = ImportFront::CreateErrorRS(source);
        (void)MissingColumns(source, sizeCount_, hasError_);
        at(2);
        // Lines are staged apart from request_.rsGoods. A row that throws therefore leaves the
        // bill's lines as they were, because ReplaceRows is not reached.
        auto goods = EmptyLike(*request_.rsGoods);
        const int idField = goods->Fields().IndexOf("ProcSize_ID");
        const int partField = goods->Fields().IndexOf("Part");
        const int unitField = goods->Fields().IndexOf("MUnit");
        const int errorField = hasError_ ? goods->Fields().IndexOf("Error") : -1;
        // Pairs each size column of the file with the goods field of the same name. For sizeCount
        // 2 this gives the S1 pair and the S2 pair.
        std::vector<std::pair<int, int>> sizes;  // file column, line field
        for (int i = 1; i <= sizeCount_; ++i) {
            const std::string name = "S" + std::to_string(i);
            sizes.emplace_back(source.Fields().IndexOf(name), goods->Fields().IndexOf(name));
        }
        // Keyed by the upper-cased part. The value is the staged line's position in the view.
        std::unordered_map<std::string, long> lines;                // part -> staged line
        std::optional<std::pair<std::string, std::string>> header;  // manual number, size class
        at(3);
        const long total = source.RecordCount();
        // done counts every row, refused or not, so the last progress call reaches total.
        long done = 0;
        MoveFirstSafe(source);
        for (; !source.Eof(); source.MoveNext()) {
            try {
                if (auto refusal = JudgeInfo(source)) {
                    ImportFront::AddErrorRow(*errors_, source, *refusal);
                } else {
                    // The header's values are written when the import succeeds; the record they
                    // go to must be there.
                    (void)request_.rsMain->Collect("Manual_ID");
                    (void)request_.rsMain->Collect("Size_Class");
                    // Overwritten by each accepted row, so the last accepted row's values reach
                    // the header. CheckData has already required them all to agree.
                    header.emplace(TextOf(source, "手工单号"), TextOf(source, "尺码种类"));
                    // Parts are compared as the record set's filter compares them.
                    const std::string part = TextOf(source, "部位");
                    const std::string key = ToUpperAscii(part);
                    long line;
                    bool started = false;
                    // A part seen before reuses its line. That line keeps the unit and error text
                    // of its first row.
                    if (auto it = lines.find(key); it != lines.end()) {
                        line = it->second;
                    } else {
                        AddFilledRecord(*goods, [&] {
                            goods->SetValue(idField, Value(request_.BillID));
                            goods->SetValue(partField, Value(part));
                            if (errorField >= 0)
                                goods->SetValue(errorField, Value(TextOf(source, "误差")));
                            goods->SetValue(unitField, Value(TextOf(source, "单位")));
                        });
                        // The record just added is the last one in the view.
                        line = goods->ViewCount() - 1;
                        lines.emplace(key, line);
                        started = true;
                    }
                    // Sizes accumulate across the rows of a part. Two rows of one part with S1 of
                    // 2 and 3 leave S1 at 5.
                    for (const auto& [column, field] : sizes) {
                        const double sum = NumericValueOfText(goods->ValueAt(line, field).Text()) +
                                           NumericValueOfText(source.GetValue(column).Text());
                        goods->SetValueAt(line, field, Value(sum));
                    }
                    // A part line's unit and part go into the dictionaries once, with its first
                    // row.
                    if (started) {
                        ImportFront::InsertDict("DictMUnit", "MUnit",
                                                TrimBlanks(goods->ValueAt(line, unitField).Text()));
                        ImportFront::InsertDict("DictPart", "Part",
                                                TrimBlanks(goods->ValueAt(line, partField).Text()));
                    }
                }
            } catch (...) {
                // Keeps the original error number, source and line, and prefixes the description
                // with the row, computed as AbsolutePosition() + 1.
                LumoError e = PendingError(std::current_exception());
                throw LumoError(e.Number(),
                                "文件第" + std::to_string(source.AbsolutePosition() + 1) +
                                    "行: " + e.Description(),
                                e.Source(), e.Line());
            }
            // Progress is reported every 200 rows. The call after the loop reports the final
            // count.
            if (++done % 200 == 0) view.Progress(done, total);
        }
        view.Progress(done, total);
        at(4);
        // Only now do the staged lines replace the bill's lines.
        ReplaceRows(*goods, *request_.rsGoods);
        at(5);
        // With no accepted row, the header fields are left untouched.
        if (header) {
            request_.rsMain->Collect("Manual_ID", Value(header->first));
            request_.rsMain->Collect("Size_Class", Value(header->second));
        }
    });
}

}  // namespace LumoBusiness63
