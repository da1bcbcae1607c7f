#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/scanentry/CollectorFile.h"
#include "LumoBusiness63/scanentry/CollectorRun.h"

namespace LumoBusiness63 {

class Steps;

//! What an entry sheet keeps of its collector run: the file opened last, the file whose lines
//! were copied (with its encoding, for the rewrite after OK), the collected lines, the error lines
//! and, while a run takes lines, an index of the work table's numbers.
class CollectorState {
  public:
    //! Opens the chosen file (see OpenCollectorFile); an accepted file is kept with its path.
    GatherFileCheck Open(const std::string& path, const std::string& requiredColumn);
    //! Copies the opened file into the collected lines (step 1 of `at`) and makes empty error
    //! lines with these columns (step 2). The opened file then becomes the run's file and is let
    //! go.
    void CloneOpened(std::initializer_list<ErrorLineColumn> errorColumns, Steps& at);

    const std::shared_ptr<Recordset>& CollectedLines() const { return collected_; }
    const std::shared_ptr<Recordset>& ErrorLines() const { return errors_; }
    //! The rewrite of the run's file made ready (see PrepareCollectorRewrite); none before lines
    //! were copied from a file.
    std::optional<CollectorRewrite> PrepareRewrite();

    //! One pass over the collected lines: the work table's numbers in the column are indexed for
    //! InWorkTable until the pass is over; then, also when it fails, the progress ends and the
    //! index is dropped.
    class Run {
      public:
        Run(CollectorState& state, GatherProgress& progress, Recordset& table,
            const std::string& column);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

      private:
        CollectorState& state_;
        GatherProgress& progress_;
    };

    //! True when a visible line of the work table has the number in the column: looked up in the
    //! index during a run, read from the table otherwise.
    bool InWorkTable(Recordset& table, const std::string& column, const std::string& number) const;
    //! The current collected line was taken as the work table's line with this number: the number
    //! joins the index and the collected line is marked (Tag = 1).
    void Taken(const std::string& number);
    //! Adds an error line with these values, in the order of the error columns.
    void AddErrorLine(std::initializer_list<std::string> values);

  private:
    CollectorFile opened_;
    std::string openedPath_;
    std::string filePath_;
    CollectorEncoding fileEncoding_ = CollectorEncoding::CodePage;
    std::shared_ptr<Recordset> collected_;
    std::shared_ptr<Recordset> errors_;
    std::vector<std::string> errorColumns_;
    std::optional<std::unordered_set<std::string>> index_;
};

}  // namespace LumoBusiness63
