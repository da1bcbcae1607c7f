// An import file from outside: read into a record set and walked, or refused with a LumoError.
// The first byte chooses the kind of file (and the text format), the rest is the file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no first byte to choose the kind of file by.
    if (size < 1) return 0;
    ImportSource source;
    std::string name;
    // The first byte modulo 6 picks one of six sources; for example 0x07 gives 1, a tab-separated
    // text in UTF-8. Values 5, 11, 17 and so on reach the default, a dBase file. Each written name
    // carries the extension of its kind.
    switch (data[0] % 6) {
        case 0:
            source.kind = ImportFileKind::Text;
            source.format = TextFormat::Csv;
            name = "in.csv";
            break;
        case 1:
            source.kind = ImportFileKind::Text;
            source.format = TextFormat::Tab;
            source.codePage = "UTF-8";
            name = "in.txt";
            break;
        case 2:
            source.kind = ImportFileKind::Text;
            source.format = TextFormat::Delimited;
            source.separator = ";";
            name = "in.txt";
            break;
        case 3:
            source.kind = ImportFileKind::Spreadsheet;
            name = "in.xls";
            break;
        case 4:
            source.kind = ImportFileKind::Spreadsheet;
            name = "in.xlsx";
            break;
        default:
            source.kind = ImportFileKind::DBase;
            name = "in.dbf";
            break;
    }
    // The chooser byte is left out of the file, which holds bytes 1 to size - 1. A one-byte input
    // therefore writes an empty file.
    source.path = LumoFuzz::WriteInput(data + 1, size - 1, name);
    try {
        // A negative done or total count hits a trap, so that progress reported below zero shows
        // up as a crash instead of passing silently.
        auto rs = ReadImportSource(source, [](std::int64_t done, std::int64_t total) {
            if (done < 0 || total < 0) __builtin_trap();
        });
        // Every field definition is read before the rows are walked, so a header that decodes into
        // an odd field list is exercised even when no rows follow.
        for (int i = 0; i < rs->FieldCount(); ++i) (void)rs->FieldDefinition(i).name;
        for (; !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < rs->FieldCount(); ++i) (void)rs->GetValue(i).Text();
    } catch (const LumoError&) {
    }
    return 0;
}
