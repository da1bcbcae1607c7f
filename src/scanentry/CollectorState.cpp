/*
 * Holds one collector run's state: the opened file, the collected lines with their tags, the error
 * lines, and an index of the work table's numbers. Open must accept a file before CloneOpened
 * moves it into the run. Taken and AddErrorLine need CloneOpened first, and a Run keeps the index
 * only while it lives.
 */
#include "LumoBusiness63/scanentry/CollectorState.h"

#include "LumoBusiness63/scanentry/ScannedNumbers.h"
#include "LumoBusiness63/services/ErrorTrail.h"

namespace LumoBusiness63 {

GatherFileCheck CollectorState::Open(const std::string& path, const std::string& requiredColumn) {
    const GatherFileCheck check = OpenCollectorFile(path, requiredColumn, opened_);
    if (check.accepted) openedPath_ = path;
    return check;
}

void CollectorState::CloneOpened(std::initializer_list<ErrorLineColumn> errorColumns, Steps& at) {
    at(1);
    collected_ = LumoBusiness63::CollectedLines(opened_);
    at(2);
    errors_ = NewErrorLines(errorColumns);
    errorColumns_.clear();
    for (const ErrorLineColumn& c : errorColumns) errorColumns_.emplace_back(c.name);
    // Only a file that was read becomes the run's file, together with its lines.
    filePath_ = openedPath_;
    fileEncoding_ = opened_.encoding;
    opened_ = {};
}

std::optional<CollectorRewrite> CollectorState::PrepareRewrite() {
    if (filePath_.empty() || !collected_) return std::nullopt;
    return PrepareCollectorRewrite(filePath_, fileEncoding_, *collected_);
}

CollectorState::Run::Run(CollectorState& state, GatherProgress& progress, Recordset& table,
                         const std::string& column)
    : state_(state), progress_(progress) {
    try {
        state_.index_ = NumberKeys(table, column);
    } catch (...) {
        // A constructor that throws gets no destructor, so the cleanup is repeated here before
        // rethrowing.
        progress_.End();
        state_.index_.reset();
        throw;
    }
}

CollectorState::Run::~Run() {
    progress_.End();
    state_.index_.reset();
}

bool CollectorState::InWorkTable(Recordset& table, const std::string& column,
                                 const std::string& number) const {
    // Without a live Run, the table is scanned line by line instead.
    if (index_) return index_->contains(NumberKey(number));
    return HasNumber(table, column, number);
}

void CollectorState::Taken(const std::string& number) {
    // The number joins the index so a repeat later in the same run is found, and the current
    // collected line gets tag 1 so the rewrite leaves it out.
    if (index_) index_->insert(NumberKey(number));
    collected_->Collect("Tag", Value(1));
    collected_->Update();
}

void CollectorState::AddErrorLine(std::initializer_list<std::string> values) {
    Recordset& errors = *errors_;
    errors.AddNew();
    auto column = errorColumns_.begin();
    for (auto value = values.begin(); value != values.end() && column != errorColumns_.end();)
        errors.Collect(*column++, Value(*value++));
    errors.Update();
}

}  // namespace LumoBusiness63
