#pragma once

#include <filesystem>
#include <string>

namespace LumoBusiness63::DemoData {

enum class Scale {
    Small,  //!< the sample rows and a few dozen generated goods; for tests
    Large,  //!< 20,000 goods, 200,000 boxes, 1,000,000 warehouse stock rows; for benchmarks
};

//! Creates the demo business database <serverFolder>/<catalog>.db, replacing an existing file,
//! and returns its path. The content depends on the scale only: the same on every run and
//! machine. Throws LumoError when the file cannot be written.
std::filesystem::path CreateDemoDatabase(const std::filesystem::path& serverFolder,
                                         const std::string& catalog, Scale scale = Scale::Small);

//! A fresh copy of the small demo database as <serverFolder>/<catalog>.db; the database is
//! generated once per process and copied from then on. Returns the path.
std::filesystem::path CopySmallDemoDatabase(const std::filesystem::path& serverFolder,
                                            const std::string& catalog);

//! "Provider=SQLite;Data Source=<serverFolder>;Initial Catalog=<catalog>" for the library's
//! Connection.
std::string DemoConnectionString(const std::filesystem::path& serverFolder,
                                 const std::string& catalog);

//! Writes the sample upgrade package (an SQLite file with the table UpDateScript) to the path,
//! replacing it: a script below the demo database's level 5, the pending scripts 6 and 7, and a
//! "SKIP" row 8. Throws LumoError when the file cannot be written.
void WriteSampleUpgradePackage(const std::filesystem::path& path);

//! Reads "small" or "large"; throws LumoError for anything else.
Scale ParseScale(const std::string& text);

//! Known rows of the demo database that tests and the demo host rely on; docs/demo-database.md
//! describes each.
namespace Sample {
inline constexpr const char* Operator = "001";         //!< brand right "全部"
inline constexpr const char* LimitedOperator = "002";  //!< brands LM and QS only
inline constexpr const char* OperatorWithoutBrands = "003";
inline constexpr const char* Zone = "01";
inline constexpr const char* Goods = "G001";              //!< brand LM, size class B
inline constexpr const char* GoodsOfOtherBrand = "G005";  //!< brand MX, not allowed for 002
inline constexpr const char* Color = "01";
inline constexpr const char* Long = "0";
inline constexpr const char* Size = "M";                 //!< column S1 of G001
inline constexpr const char* Barcode = "1234567890123";  //!< G001 / 01 / 0 / M
//! A barcode of the register with the piece it names.
struct LoosePiece {
    const char* barcode;
    const char* goods;
    const char* color;
    const char* length;
    const char* size;
};
//! Barcodes of goods items that no longer exist (G998, G999): loose-code entry refuses them with
//! "货号[...]不存在!".
inline constexpr LoosePiece RemovedGoodsPieces[] = {
    {"2000000099901", "G999", "01", "0", "M"},
    {"2000000099902", "G999", "02", "0", "L"},
    {"2000000099801", "G998", "01", "0", "XL"},
};
//! The goods item the demo host's callback refuses on loose-code entry, and barcodes of its pieces.
inline constexpr const char* RefusedLooseGoods = "G006";
inline constexpr LoosePiece RefusedPieces[] = {
    {"2000000000601", "G006", "01", "0", "F"},
    {"2000000000605", "G006", "05", "0", "F"},
};
inline constexpr const char* Customer = "C001";
inline constexpr const char* OtherCustomer = "C002";
inline constexpr const char* Warehouse = "W01";
inline constexpr const char* OtherWarehouse = "W02";
inline constexpr const char* Supplier = "S01";
inline constexpr const char* OtherSupplier = "S02";
inline constexpr const char* Box = "B0001";
inline constexpr const char* Label = "L0001";
inline constexpr const char* Order = "A01000005";  //!< with goods, detail and pm-detail lines
inline constexpr const char* HighestOrder = "A01000007";
//! Usable credit of C001 against the demo's deliveries: balance 50000 less 12345 open.
inline constexpr double CustomerBalance = 50000.0;
inline constexpr double CustomerOpenDeliveries = 12345.0;
}  // namespace Sample

}  // namespace LumoBusiness63::DemoData
