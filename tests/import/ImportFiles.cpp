/*
 * Writes the files the import tests read: raw bytes, delimited text in a chosen code page, .xls
 * workbooks through a generated python3-xlwt script, .xlsx workbooks through libxlsxwriter and
 * dBASE tables through shapelib. Tests hold all text as UTF-8, and Encode converts it by setting
 * LUMO_CODEPAGE for one call to the library's ToCodePage, then putting the variable back. Every
 * writer reports failure through gtest assertions, which end the running test instead of returning
 * an error to the caller.
 */
#include "ImportFiles.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>

#include "LumoBusiness63/services/CodePage.h"

namespace LumoTest {

namespace {

// UTF-8 and UTF-8-BOM come back unchanged; WriteText adds the byte-order mark itself, so Encode
// never converts for either.
std::string Encode(const std::string& text, const std::string& codePage) {
    if (codePage == "UTF-8" || codePage == "UTF-8-BOM") return text;
    // The old value is saved before it is overwritten, so it can be put back afterwards, or the
    // variable removed if it was unset, leaving the environment as it was before the call.
    const char* old = std::getenv("LUMO_CODEPAGE");
    const std::string saved = old ? old : "";
    setenv("LUMO_CODEPAGE", codePage.c_str(), 1);
    std::string bytes = LumoBusiness63::ToCodePage(text);
    if (old)
        setenv("LUMO_CODEPAGE", saved.c_str(), 1);
    else
        unsetenv("LUMO_CODEPAGE");
    return bytes;
}

// Builds a single-quoted Python literal: a quote, a backslash and any control byte become \xNN, so
// the script line stays valid, while other bytes, UTF-8 sequences included, pass unchanged. For
// example, O'Neil becomes 'O\x27Neil'.
std::string PythonString(const std::string& s) {
    std::string out = "'";
    for (unsigned char c : s) {
        char buf[8];
        if (c == '\'' || c == '\\' || c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

}  // namespace

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Opened in binary mode, so CR LF and encoded bytes reach the file with no newline
    // translation.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

void WriteText(const std::string& path, const Table& table, const std::string& separator,
               const std::string& codePage, bool quote) {
    // The three bytes EF BB BF are the UTF-8 byte-order mark, written only for "UTF-8-BOM".
    std::string text = codePage == "UTF-8-BOM" ? "\xEF\xBB\xBF" : "";
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) text += separator;
            if (!quote) {
                text += row[i];
                continue;
            }
            text += '"';
            // A quote inside a value is doubled, so say "hi" is written as "say ""hi""".
            for (char c : row[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        }
        // Every line, the last included, ends in CR LF.
        text += "\r\n";
    }
    // The whole text is built as UTF-8 first and converted in a single pass at the end.
    WriteBytes(path, Encode(text, codePage));
}

void WriteXls(const std::string& path, const std::vector<TestSheet>& sheets) {
    // The script reads its strings as UTF-8 bytes and writes them as Unicode cells.
    std::string script = "import xlwt\nb = xlwt.Workbook(encoding='utf-8')\n";
    for (const auto& sheet : sheets) {
        script += "s = b.add_sheet(" + PythonString(sheet.name) + ")\n";
        for (std::size_t r = 0; r < sheet.cells.size(); ++r)
            for (std::size_t c = 0; c < sheet.cells[r].size(); ++c) {
                const std::string& v = sheet.cells[r][c];
                // Empty values write no cell at all, so the reader sees a blank cell there.
                if (v.empty()) continue;
                // "=3" puts the bare literal 3 into the script, so xlwt stores a number; any other
                // value goes in as a quoted string.
                const std::string cell = v.starts_with('=') ? v.substr(1) : PythonString(v);
                script +=
                    "s.write(" + std::to_string(r) + ", " + std::to_string(c) + ", " + cell + ")\n";
            }
    }
    script += "b.save(" + PythonString(path) + ")\n";
    const std::string scriptPath = path + ".py";
    WriteBytes(scriptPath, script);
    // Debian's own interpreter, where python3-xlwt is installed.
    const int rc = std::system(("/usr/bin/python3 '" + scriptPath + "' 2>&1").c_str());
    // The script is removed before the result is checked, so it is gone even when the assertion
    // fails.
    std::remove(scriptPath.c_str());
    ASSERT_EQ(rc, 0) << "python3-xlwt could not write " << path;
}

void WriteXlsx(const std::string& path, const std::vector<TestSheet>& sheets, bool inlineStrings) {
    lxw_workbook_options options = {};
    // Constant-memory mode writes strings inline in the cells; without it they go to the
    // shared-string table, and the reader tests cover both layouts.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    ASSERT_NE(book, nullptr);
    for (const auto& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.cells.size(); ++r)
            for (std::size_t c = 0; c < sheet.cells[r].size(); ++c) {
                const std::string& v = sheet.cells[r][c];
                if (v.empty()) continue;
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                // The text after "=" must parse as a number; std::stod throws on anything else.
                if (v.starts_with('='))
                    worksheet_write_number(ws, row, col, std::stod(v.substr(1)), nullptr);
                else
                    worksheet_write_string(ws, row, col, v.c_str(), nullptr);
            }
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

void WriteDbf(const std::string& path, const std::vector<DbfField>& fields, const Table& rows,
              const std::string& codePage, const std::string& textCodePage) {
    DBFHandle dbf = DBFCreateEx(path.c_str(), codePage.c_str());
    ASSERT_NE(dbf, nullptr);
    for (const auto& f : fields) {
        // 'N' with decimals becomes a double field, 'N' without decimals an integer, 'D' a date,
        // and any other type a string.
        const DBFFieldType type = f.type == 'N'   ? (f.decimals ? FTDouble : FTInteger)
                                  : f.type == 'D' ? FTDate
                                                  : FTString;
        // Field names are also converted to textCodePage, so Chinese headings reach the header in
        // the table's code page.
        ASSERT_GE(DBFAddField(dbf, Encode(f.name, textCodePage).c_str(), type, f.width, f.decimals),
                  0);
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const int record = static_cast<int>(r), field = static_cast<int>(c);
            // An empty value writes a null field instead of an empty string.
            if (rows[r][c].empty())
                DBFWriteNULLAttribute(dbf, record, field);
            else if (fields[c].type == 'N')
                DBFWriteDoubleAttribute(dbf, record, field, std::stod(rows[r][c]));
            else
                DBFWriteStringAttribute(dbf, record, field,
                                        Encode(rows[r][c], textCodePage).c_str());
        }
    // Closing writes out the records and the header that counts them.
    DBFClose(dbf);
}

}  // namespace LumoTest
