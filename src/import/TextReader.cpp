// Delimited text files: a heading line, then one data line per record.
#include <fstream>
#include <iterator>

#include "ImportTable.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"
#include "LumoBusiness63/services/CodePage.h"

namespace LumoBusiness63 {

namespace {

using namespace ImportDetail;

constexpr std::int64_t ProgressEvery = 1000;

// Reads in binary mode, so line ends and leading marks reach Decode with no translation.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) BadFile(path, "it cannot be opened");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) BadFile(path, "it cannot be read");
    return bytes;
}

class TextReader : public ImportReader {
  public:
    // Csv and Tab use a fixed separator, whatever was passed in. Other formats keep the given one.
    // It must not be empty, because ReadLine steps past a separator by its length and an empty one
    // would never move pos forward.
    TextReader(TextFormat format, std::string separator, std::string codePage)
        : format_(format), separator_(std::move(separator)), codePage_(std::move(codePage)) {
        if (format_ == TextFormat::Csv)
            separator_ = ",";
        else if (format_ == TextFormat::Tab)
            separator_ = "\t";
        if (separator_.empty())
            throw LumoError(ErrorNumber::InvalidArgument, "The text format needs a separator");
    }

    std::shared_ptr<Recordset> Read(const std::string& path,
                                    const ImportProgress& progress) override {
        const std::string text = Decode(ReadWholeFile(path));
        RawTable raw;
        // Counts lines for progress. "h\na\nb" has two newlines plus an unterminated last line,
        // which makes 3, minus the heading line, giving 2. Empty lines and line breaks inside
        // quoted values are counted too, so total can exceed the rows actually read.
        std::int64_t total = 0;
        for (char c : text)
            if (c == '\n') ++total;
        if (!text.empty() && text.back() != '\n') ++total;
        if (total > 0) --total;  // the heading line
        if (progress) progress(0, total);

        std::size_t pos = 0;
        bool first = true;
        std::int64_t done = 0;
        std::vector<Value> row;
        while (pos < text.size()) {
            // Empty lines are skipped wherever they are, so the first non-empty line is the
            // heading.
            if (!ReadLine(text, pos, row)) continue;  // an empty line
            if (first) {
                for (auto& v : row) raw.headings.push_back(v.Text());
                first = false;
                continue;
            }
            // row is moved out and then reset, so the next ReadLine starts from a valid empty
            // vector.
            raw.rows.push_back(std::move(row));
            row = {};
            if (progress && ++done % ProgressEvery == 0) progress(done, total);
        }
        auto rs = ReadOnlySet(BuildTable(std::move(raw), CellSource::Text), path);
        if (progress) progress(done, total);
        return rs;
    }

  private:
    std::string Decode(std::string bytes) const {
        // A leading three-byte mark is cut off and the rest is returned without conversion. A
        // leading two-byte mark selects UTF-16LE conversion. Anything else goes through the named
        // code page, or the default one when none is named.
        if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
        if (bytes.starts_with("\xFF\xFE")) return FromUtf16Le(std::string_view(bytes).substr(2));
        return codePage_.empty() ? FromCodePage(bytes) : FromNamedCodePage(bytes, codePage_);
    }

    static bool AtLineEnd(const std::string& t, std::size_t pos) {
        return pos >= t.size() || t[pos] == '\n' || t[pos] == '\r';
    }

    static void SkipLineEnd(const std::string& t, std::size_t& pos) {
        if (pos < t.size() && t[pos] == '\r') ++pos;
        if (pos < t.size() && t[pos] == '\n') ++pos;
    }

    // Reads one line into values; false for an empty line. A value that starts with a double
    // quote runs to the closing quote (two quotes stand for one, separators and line breaks
    // inside are part of it); anything after the closing quote up to the separator is kept.
    bool ReadLine(const std::string& t, std::size_t& pos, std::vector<Value>& values) const {
        values.clear();
        // A line end at pos is consumed and reported as an empty line.
        if (AtLineEnd(t, pos)) {
            SkipLineEnd(t, pos);
            return false;
        }
        for (;;) {
            std::string value;
            // With separator ",", the text "a""b",c gives the values a"b and c. The text "x"y,z
            // gives xy and z, because what follows the closing quote is appended. A quote with no
            // closing partner takes the rest of the file, line breaks included.
            if (pos < t.size() && t[pos] == '"') {
                ++pos;
                for (;;) {
                    const std::size_t quote = t.find('"', pos);
                    if (quote == std::string::npos) {  // no closing quote: the rest is the value
                        value.append(t, pos, std::string::npos);
                        pos = t.size();
                        break;
                    }
                    value.append(t, pos, quote - pos);
                    pos = quote + 1;
                    if (pos < t.size() && t[pos] == '"') {
                        value += '"';
                        ++pos;
                        continue;
                    }
                    break;
                }
            }
            // Unquoted text, or whatever follows a closing quote, runs up to the line end or to
            // the next whole occurrence of the separator, which may be several characters long.
            while (!AtLineEnd(t, pos) && t.compare(pos, separator_.size(), separator_) != 0)
                value += t[pos++];
            // An empty value, quoted or not, becomes null, so "" reads the same as nothing between
            // two separators.
            values.push_back(value.empty() ? Value::Null() : Value(std::move(value)));
            // A separator just before the line end still yields one more value: "a," gives a and
            // null.
            if (AtLineEnd(t, pos)) break;
            // Steps past the whole separator, whatever its length.
            pos += separator_.size();
        }
        // Consumes "\r\n", "\r" or "\n".
        SkipLineEnd(t, pos);
        return true;
    }

    TextFormat format_;
    std::string separator_;
    std::string codePage_;
};

}  // namespace

std::unique_ptr<ImportReader> MakeTextReader(TextFormat format, const std::string& separator,
                                             const std::string& codePage) {
    return std::make_unique<TextReader>(format, separator, codePage);
}

}  // namespace LumoBusiness63
