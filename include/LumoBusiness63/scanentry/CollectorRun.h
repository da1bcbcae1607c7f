#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/scanentry/CollectorFile.h"

namespace LumoBusiness63 {

// What the collector runs of the box and the goods-label entry windows have in common: opening
// the chosen file, the error lines, the progress of the pass.

//! How a collector run shows that it is busy: Begin shows the progress bar (and lets the window
//! process its pending messages), Step moves it, End hides it.
class GatherProgress {
  public:
    virtual ~GatherProgress() = default;
    virtual void Begin(long lines) = 0;
    virtual void Step(long done) = 0;
    virtual void End() noexcept = 0;
};

//! The outcome of opening a collector file.
struct GatherFileCheck {
    bool accepted = false;  //!< a file was chosen, read and has the required column
    std::string
        problem;  //!< why a chosen file could not be read ("" when it just lacks the column)
};

//! Opens a chosen collector file as both entry windows do: a blank path is no choice; otherwise
//! the file's folder (the lower-cased path without the lower-cased file name) is written as
//! "DefaultDir" and then "DBQ" into section "ODBC" of AppPath "Text.DSN", and the file is read
//! into `file`. Accepted when it has the column (compared without regard to case). A malformed
//! file is not accepted and says why; `file` is then left as it was. Other failures (the
//! settings file, an unreadable file) reach the caller.
GatherFileCheck OpenCollectorFile(const std::string& path, const std::string& requiredColumn,
                                  CollectorFile& file);

//! One column of a run's error lines.
struct ErrorLineColumn {
    const char* name;
    DataType type;
    std::int64_t width;
};

//! Empty, open error lines with these columns: an in-memory record set, client-side, keyset
//! cursor, optimistic batch locking.
std::shared_ptr<Recordset> NewErrorLines(std::initializer_list<ErrorLineColumn> columns);

}  // namespace LumoBusiness63
