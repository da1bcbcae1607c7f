// .xls workbooks through FreeXL. FreeXL trusts the file's record lengths, so a damaged file can
// make it read past its buffers; it therefore runs in a child process that streams the cells of
// the sheet back through a pipe, and a child that dies or stops early means a bad file.
#include <fcntl.h>
#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ImportTable.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"

// Present in sanitizer builds only.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace LumoBusiness63 {

namespace {

using namespace ImportDetail;

// The stream: a status byte; for a found sheet the row and column counts; then every cell of
// the sheet row by row as a tag byte and its payload; then the end tag.
enum Status : unsigned char { Opened = 0, CannotOpen = 1, SheetMissing = 2 };
// A WholeCell is followed by an int32, a NumberCell by a double, and a TextCell by a uint32 length
// and that many bytes. A NullCell and EndOfCells carry nothing. Values travel in the machine's own
// byte order, which both ends share because the child is a fork of the reader.
enum Tag : unsigned char {
    NullCell = 0,
    WholeCell = 1,
    NumberCell = 2,
    TextCell = 3,
    EndOfCells = 9
};

// Armed with alarm in the child. At expiry the default SIGALRM action kills it, which the parent
// reads as a bad file.
constexpr unsigned ChildSeconds = 300;  // a child that hangs on a damaged file is ended

// Buffers output and writes it once 64 KiB have gathered, or on Flush. A write that fails ends the
// child with exit code 3, and the parent treats that as a bad file.
class PipeWriter {
  public:
    explicit PipeWriter(int fd) : fd_(fd) {}
    void Put(const void* data, std::size_t size) {
        buffer_.append(static_cast<const char*>(data), size);
        if (buffer_.size() >= 1 << 16) Flush();
    }
    template <class T>
    void Put(T value) {
        Put(&value, sizeof value);
    }
    void Flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            // A write interrupted by a signal is retried.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

  private:
    int fd_;
    std::string buffer_;
};

// The child's work; never returns.
[[noreturn]] void StreamSheet(const std::string& path, const std::string& sheet, int fd) {
    // Whatever the host did with these signals, a hanging child ends, and so does one whose
    // reader has gone.
    ::signal(SIGALRM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // The child's end is the whole answer about a damaged file: the crash reports of the host
    // (or of a sanitizer build and its fuzzer) are not wanted for it.
    for (int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(crash, SIG_DFL);
    // With the sanitizer's death callback cleared, a crash while parsing only ends the child.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    alarm(ChildSeconds);
    PipeWriter out(fd);
    const void* handle = nullptr;
    // Each open or sheet failure is sent as a status byte and ends with exit code 0. The parent
    // can therefore tell "not a workbook" and "no such sheet" apart from a crash.
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        out.Put(CannotOpen);
        out.Flush();
        _exit(0);
    }
    unsigned int sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    int found = -1;
    // Stops at the first name that matches with ASCII case folded. The bound keeps the index
    // within unsigned short.
    for (unsigned int i = 0; i < sheets && i < 65535 && found < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK &&
            name && SameSheetName(name, sheet))
            found = static_cast<int>(i);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (found < 0 ||
        freexl_select_active_worksheet(handle, static_cast<unsigned short>(found)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        out.Put(SheetMissing);
        out.Flush();
        _exit(0);
    }
    // The order must match what Receive reads: status, then rows as a uint32, then columns as a
    // uint16.
    out.Put(Opened);
    out.Put(static_cast<std::uint32_t>(rows));
    out.Put(static_cast<std::uint16_t>(columns));
    // Every cell within the dimensions is sent, empty ones as NullCell. The parent places values
    // by their count alone.
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            // A cell that cannot be read ends the child with code 4 before EndOfCells. The parent
            // sees that as a damaged file.
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) _exit(4);
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    out.Put(WholeCell);
                    out.Put(static_cast<std::int32_t>(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    out.Put(NumberCell);
                    out.Put(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Dates and times are sent as the text FreeXL gives for them.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    // A null text pointer is sent as an empty string.
                    const char* text = cell.value.text_value ? cell.value.text_value : "";
                    const auto size = static_cast<std::uint32_t>(std::strlen(text));
                    out.Put(TextCell);
                    out.Put(size);
                    out.Put(text, size);
                    break;
                }
                // All other cell types become null cells.
                default:
                    out.Put(NullCell);
                    break;
            }
        }
    out.Put(EndOfCells);
    out.Flush();
    freexl_close(handle);
    // _exit skips the inherited exit handlers and static destructors, which belong to the host
    // process.
    _exit(0);
}

// Hands out exact byte counts from a 64 KiB buffer, refilling it from the pipe as needed. Get
// returns false when the pipe ends before the requested bytes have arrived.
class PipeReader {
  public:
    explicit PipeReader(int fd) : fd_(fd) {}
    bool Get(void* data, std::size_t size) {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            // Refills only when the buffered bytes are used up.
            if (at_ == end_ && !Fill()) return false;
            const std::size_t n = std::min(size, end_ - at_);
            std::memcpy(p, buffer_ + at_, n);
            at_ += n;
            p += n;
            size -= n;
        }
        return true;
    }
    template <class T>
    bool Get(T& value) {
        return Get(&value, sizeof value);
    }

  private:
    bool Fill() {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            // End of stream and a read error both end the stream.
            if (n <= 0) return false;
            at_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    int fd_;
    char buffer_[1 << 16];
    std::size_t at_ = 0, end_ = 0;
};

class XlsReader : public ImportReader {
  public:
    explicit XlsReader(std::string sheet) : sheet_(std::move(sheet)) {}

    // Forks a child that streams the sheet and reads its stream in this process, then reaps the
    // child. O_CLOEXEC keeps both pipe ends out of any program the host later executes.
    std::shared_ptr<Recordset> Read(const std::string& path,
                                    const ImportProgress& progress) override {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) BadFile(path, "no pipe to the reading process");
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            BadFile(path, "the reading process cannot be started");
        }
        // The child closes the read end and writes through StreamSheet, which never returns.
        if (child == 0) {
            ::close(fds[0]);
            StreamSheet(path, sheet_, fds[1]);
        }
        ::close(fds[1]);
        // Stays -1 until a status byte has been read.
        int status = -1;
        bool complete = false;
        RawTable raw;
        // If Receive throws, for example from an allocation or the progress callback, the catch
        // closes the pipe and reaps the child before rethrowing, so no zombie is left.
        try {
            PipeReader in(fds[0]);
            status = Receive(in, raw, complete, progress);
        } catch (...) {
            // The read end is closed before waiting. A child still writing then gets SIGPIPE and
            // ends, so waitpid cannot hang on a blocked writer.
            Finish(fds[0], child);
            throw;
        }
        // Failures of the stream or the child are judged before the status. A child that crashed
        // after sending Opened and half the cells gives status 0, complete false and childOk
        // false, and so a bad file.
        const bool childOk = Finish(fds[0], child);
        // This rule is checked before the status tests below, so a CannotOpen or SheetMissing
        // status counts only when the child also exited with 0.
        if (status < 0 || !childOk || (status == Opened && !complete))
            BadFile(path, "it is no workbook that can be read, or it is damaged");
        if (status == CannotOpen) BadFile(path, "it is no .xls workbook");
        if (status == SheetMissing) NoSuchSheet(sheet_);
        return ReadOnlySet(BuildTable(std::move(raw), CellSource::Typed), path);
    }

  private:
    // Reads the child's stream; the status byte, or -1 when there was none.
    static int Receive(PipeReader& in, RawTable& raw, bool& complete,
                       const ImportProgress& progress) {
        // After Opened, a truncated or malformed stream returns status with complete left false.
        // Read turns that into a bad file.
        unsigned char status;
        if (!in.Get(status)) return -1;
        if (status != Opened) return status;
        std::uint32_t rows;
        std::uint16_t columns;
        if (!in.Get(rows) || !in.Get(columns)) return -1;
        // Multiplied in long long. For example, 1,000,000 rows times 256 columns is 256,000,000,
        // above MaxCells, so the stream is refused before any row is allocated.
        if (static_cast<long long>(rows) * columns > MaxCells) return -1;
        // The heading row is not counted in progress.
        const std::int64_t total = rows > 0 ? rows - 1 : 0;
        if (progress) progress(0, total);
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::vector<Value> row(columns);
            for (std::uint16_t c = 0; c < columns; ++c) {
                unsigned char tag;
                if (!in.Get(tag)) return status;
                switch (tag) {
                    case WholeCell: {
                        std::int32_t v;
                        if (!in.Get(v)) return status;
                        // Whole numbers are stored as doubles, so every numeric cell has the same
                        // value type.
                        row[c] = Value(static_cast<double>(v));
                        break;
                    }
                    case NumberCell: {
                        double v;
                        if (!in.Get(v)) return status;
                        row[c] = Value(v);
                        break;
                    }
                    case TextCell: {
                        std::uint32_t size;
                        // A text length over 1<<26 bytes is taken as a broken stream.
                        if (!in.Get(size) || size > (1u << 26)) return status;
                        std::string text(size, '\0');
                        if (!in.Get(text.data(), size)) return status;
                        row[c] = Value(std::move(text));
                        break;
                    }
                    case NullCell:
                        row[c] = Value::Null();
                        break;
                    // An unknown tag means the stream is broken.
                    default:
                        return status;
                }
            }
            // Row 0 is the heading row. Later rows are data, and r counts data rows for progress,
            // so r of 1000 reports 1000 of total.
            if (r == 0) {
                for (const Value& v : row) raw.headings.push_back(v.Text());
            } else {
                raw.rows.push_back(std::move(row));
                if (progress && r % 1000 == 0) progress(r, total);
            }
        }
        unsigned char end;
        // The stream is complete only if the EndOfCells tag comes right after the last cell.
        complete = in.Get(end) && end == EndOfCells;
        if (progress) progress(total, total);
        return status;
    }

    // Closes the pipe and reaps the child; true when it ended normally.
    static bool Finish(int fd, pid_t child) {
        ::close(fd);
        // Retries when interrupted by a signal. The result is true only when the child exited with
        // code 0; death by a signal, such as the alarm or a crash, gives false.
        int wstatus = 0;
        pid_t r;
        do {
            r = ::waitpid(child, &wstatus, 0);
        } while (r < 0 && errno == EINTR);
        return r == child && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
    }

    std::string sheet_;
};

}  // namespace

std::unique_ptr<ImportReader> MakeXlsReader(const std::string& sheet) {
    return std::make_unique<XlsReader>(sheet);
}

}  // namespace LumoBusiness63
