/*
 * Clears the data groups a user ticks. Load reads the visible InitTable groups, drops those not
 * meant for the session's edition, and reads the InitTableAdd rows that list each group's tables
 * and delete conditions. BuildClearTree turns the groups into display nodes with parent indexes.
 * Clear then walks the ticked nodes in one transaction, emptying each known group's tables through
 * ClearGroupTables. Marker rows in the table list trigger other work instead: dropping generated
 * tables by prefix, resetting the rights tables to one system user, or resizing the size columns
 * once at the end.
 */
#include "LumoBusiness63/maintenance/DataClearing.h"

#include <algorithm>
#include <map>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/ConvertByKey.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/Sql.h"
#include "MaintenanceText.h"

namespace LumoBusiness63 {

namespace {

// A TableName value that stands for an action rather than a table. The name is compared whole and
// without regard to case, so its stars are literal characters, not wildcards.
struct Marker {
    const char* name;
    const char* truncate;  // a table emptied first, or nullptr
    const char* prefix;    // the dynamic tables dropped
};

// For example, a row "*WareHisStock*" truncates HStock and then drops every user table named
// HStock# followed by anything.
const Marker Markers[] = {
    {"*PriceBatch*", nullptr, "PB"},
    {"*RGAdjust*", nullptr, "RG"},
    {"*Price*", nullptr, "P"},
    {"*MarketPlaceDiscount*", nullptr, "MD"},
    {"*SPromoCondition*", nullptr, "SPromoCondition"},
    {"*SPromoContent*", nullptr, "SPromoContent"},
    {"*WareHisStock*", "TRUNCATE TABLE HStock", "HStock"},
    {"*ShopHisStock*", "TRUNCATE TABLE HCStock", "HCStock"},
    {"*Cost*", "TRUNCATE TABLE Cost", "Cost"},
    {"*CompanyCost*", "TRUNCATE TABLE CompanyCost", "GsCost"},
};

constexpr const char* RightsMarker = "*Right*";

Connection& Db() {
    return Session().Db();
}

}  // namespace

// Returns only visible rows, ordered by ParentID then ID. BuildClearTree refuses a child whose
// parent has not appeared earlier, so this order matters.
std::string InitTableSql() {
    return std::string(
               "SELECT ID, ParentID, Depth, Caption, IsVisible, CONVERT(Varchar(1000), "
               "SoftExplain) AS SoftExplain") +
           " FROM InitTable " + " WHERE isVisible = 1 " + " ORDER BY ParentID,ID";
}

bool AppliesToEdition(const std::string& softExplain, const std::string& softType) {
    // An empty softType accepts every group. Otherwise SoftExplain is decoded with SoftExplainKey,
    // cut to the part after the first "***" if there is one, and searched for softType as a
    // substring.
    if (softType.empty()) return true;
    std::string editions = ConvertByKey(TrimBlanks(softExplain), SoftExplainKey());
    const std::size_t stars = editions.find("***");
    if (stars != std::string::npos) editions = editions.substr(stars + 3);
    return editions.find(softType) != std::string::npos;
}

void FilterSoftType(std::vector<ClearGroup>& groups, const std::string& softType) {
    WithTrail("FilterSoftType", [&](Steps& at) {
        at(1);
        std::vector<ClearGroup> kept;
        for (ClearGroup& g : groups)
            if (AppliesToEdition(g.softExplain, softType)) kept.push_back(std::move(g));
        groups = std::move(kept);
    });
}

void BuildClearTree(const std::vector<ClearGroup>& groups, std::vector<ClearNode>& nodes) {
    nodes.clear();
    std::map<int, int> byID;
    for (const ClearGroup& g : groups) {
        ClearNode node{g, -1};
        // Depth 1 nodes are roots with parent -1. Every other node looks up its parent's index
        // among the nodes already added, and raises an error with trail step 4 if none is found.
        if (g.depth != 1) {
            auto parent = byID.find(g.parentID);
            if (parent == byID.end())
                RaiseWithTrail(
                    LumoError(ErrorNumber::InvalidArgument,
                              "Element not found: parent node " + std::to_string(g.parentID) + "_"),
                    "InitClearNode(ParentID:" + std::to_string(g.parentID) +
                        ", ID:" + std::to_string(g.id) + ")",
                    4);
            node.parent = parent->second;
        }
        // A duplicate ID overwrites the earlier entry, so later children attach to the last node
        // with that ID. Node indexes match group positions, and Clear's ticked flags rely on that.
        byID[g.id] = static_cast<int>(nodes.size());
        nodes.push_back(std::move(node));
    }
}

void DataClearing::Load() {
    WithTrail("InitClearNode", [&](Steps& at) {
        at(1);
        // Both lists are emptied first, so loading again replaces their contents rather than
        // adding to them.
        groups_.clear();
        tables_.clear();
        auto rs = Db().Execute(InitTableSql());
        for (; !rs->Eof(); rs->MoveNext()) {
            ClearGroup g;
            g.id = static_cast<int>(rs->Collect("ID").Whole());
            g.parentID = static_cast<int>(rs->Collect("ParentID").Whole());
            g.depth = static_cast<int>(rs->Collect("Depth").Whole());
            g.caption = rs->Collect("Caption").Text();
            g.softExplain = rs->Collect("SoftExplain").Text();
            groups_.push_back(std::move(g));
        }
        at(2);
        FilterSoftType(groups_, Session().softType);
        at(3);
        auto add = Db().Execute("SELECT * FROM InitTableAdd ORDER BY ID");
        for (; !add->Eof(); add->MoveNext())
            tables_.push_back({static_cast<int>(add->Collect("ID").Whole()),
                               add->Collect("TableName").Text(), add->Collect("Condition").Text()});
    });
}

void DataClearing::ClearGroupTables(int groupID, bool& rightsReset, bool& dictSize) {
    for (const ClearTable& row : tables_) {
        // Only this group's rows are handled, in table-list order.
        if (row.id != groupID) continue;
        const std::string name = TrimBlanks(row.tableName);
        const std::string lower = ToLowerAscii(name);
        for (const Marker& m : Markers) {
            if (lower != ToLowerAscii(m.name)) continue;
            if (m.truncate) Db().Execute(m.truncate);
            ClearDynamicTable(m.prefix);
        }
        if (lower == ToLowerAscii(RightsMarker)) {
            ClearRight();
            rightsReset = true;
        }
        // DictSize is only flagged here; Clear handles it once, after all groups are done.
        if (EqualsNoCase(name, "DictSize")) {
            dictSize = true;
            continue;
        }
        // Marker rows also reach this point; any name that is not an existing table is skipped.
        if (!TableExists(name)) continue;
        const std::string condition = TrimBlanks(row.condition);
        // With no condition the table is truncated. Otherwise the condition is appended after
        // WHERE 1 = 1, so it must start with a connective: "AND Flag = 0" gives DELETE FROM [T]
        // WHERE 1 = 1 AND Flag = 0.
        if (condition.empty())
            Db().Execute("TRUNCATE TABLE [" + SqlName(name) + "]");
        else
            Db().Execute("DELETE FROM [" + SqlName(name) + "]" + " WHERE 1 = 1 " + condition);
        // Rows for this table in BillID are removed as well, when BillID exists.
        if (TableExists("BillID"))
            Db().Execute("DELETE FROM BillID WHERE TableName = '" + SqlText(row.tableName) + "'");
    }
}

bool DataClearing::Clear(const std::vector<ClearNode>& nodes, const std::vector<bool>& ticked,
                         const View& view) {
    bool rightsReset = false;
    bool dictSize = false;
    // All groups share one transaction, committed at the end; a throw means Commit is never
    // reached.
    Transaction trans(Db());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (view.repaint) view.repaint();
        // ticked is indexed like nodes, and positions beyond its end count as unticked.
        if (i < ticked.size() && ticked[i]) {
            const ClearGroup& node = nodes[i].group;
            if (view.nodeStarted) view.nodeStarted(static_cast<int>(i), node.caption);
            // A ticked node is cleared only if its group ID is among the loaded groups.
            const bool known = std::any_of(groups_.begin(), groups_.end(),
                                           [&](const ClearGroup& g) { return g.id == node.id; });
            if (known) ClearGroupTables(node.id, rightsReset, dictSize);
            if (view.progress) view.progress(static_cast<int>(i) + 1);
        }
    }
    if (dictSize) {
        // If a wait callback is set, it is given 1000 before and after p_AlterSizeCol 'DROP';
        // DictSize is emptied last.
        if (view.wait) view.wait(1000);
        Db().Execute("p_AlterSizeCol 'DROP'");
        if (view.wait) view.wait(1000);
        Db().Execute("TRUNCATE TABLE DictSize");
    }
    trans.Commit();
    return rightsReset;
}

void ClearDynamicTable(const std::string& prefix) {
    WithTrail("ClearDynamicTable", [&](Steps& at) {
        at(1);
        auto rs =
            Db().Execute("SELECT Name " + std::string(" FROM SysObjects") + " WHERE Name LIKE '" +
                         SqlText(prefix) + "#%' AND OBJECTPROPERTY(id, N'IsUserTable') = 1");
        std::vector<std::string> names;
        for (; !rs->Eof(); rs->MoveNext()) names.push_back(rs->GetValue(0).Text());
        // All names are read and the recordset released before any table is dropped.
        rs.reset();
        at(2);
        for (const std::string& name : names)
            Db().Execute("DROP TABLE [" + SqlName(TrimBlanks(name)) + "]");
    });
}

void ClearRight() {
    WithTrail("ClearRight", [&](Steps& at) {
        int step = 0;
        for (const char* table : {"Right", "RightAdd", "RightGroup", "RightWare", "RightCust",
                                  "RightBrand", "GroupRight", "GroupRightAdd"}) {
            // Trail steps 1 to 8 number the truncated tables, and step 9 the AddRight call.
            at(++step);
            Db().Execute(std::string("TRUNCATE TABLE [") + table + "]");
        }
        at(++step);
        AddRight();
    });
}

void AddRight() {
    WithTrail("AddRight", [&](Steps& at) {
        // Recreates group '001' and user SYSTEM as its member, both with full rights on each
        // visible module whose ID does not begin with '_'. SYSTEM also gets '全部' for brand,
        // warehouse and customer.
        const std::string statements[] = {
            "INSERT INTO GroupRight (GroupID, GroupName) VALUES ('001', '001')",
            std::string("INSERT INTO GroupRightAdd (GroupID, ModuleID, AddNew, Modify, DeleteRec, "
                        "ReadRec, Post, AddIn)") +
                " SELECT DISTINCT '001', ModuleID, 1, 1, 1, 1, 1, 1" + "     FROM UIModule" +
                "     WHERE isVisible = 1 AND LEFT(ModuleID, 1) <> '_'",
            "INSERT INTO RightGroup (UserNo, GroupID) VALUES ('SYSTEM', '001')",
            std::string("INSERT INTO [Right] ") +
                "     (UserNo, UserName, Description, Password, SuperPower, UnPosted, OverCredit, "
                "TranSet) " +
                " VALUES ('SYSTEM', 'SYSTEM', '系统管理员', '', 1, 1, 1, 1)",
            std::string("INSERT INTO RightAdd (UserNo, ModuleID, AddNew, Modify, DeleteRec, "
                        "ReadRec, Post, AddIn)") +
                " SELECT DISTINCT 'SYSTEM', ModuleID, 1, 1, 1, 1, 1, 1" + "     FROM UIModule" +
                "     WHERE isVisible = 1 AND LEFT(ModuleID, 1) <> '_'",
            "INSERT INTO [RightBrand] (UserNo,Brand) VALUES ('SYSTEM','全部')",
            "INSERT INTO [RightWare] (UserNo,Warehouse_No) VALUES ('SYSTEM','全部')",
            "INSERT INTO [RightCust] (UserNo,Customer_ID) VALUES ('SYSTEM','全部')",
        };
        int step = 0;
        for (const std::string& sql : statements) {
            at(++step);
            Db().Execute(sql);
        }
    });
}

std::string ClearSucceededText(bool rightsReset) {
    // When rights were reset, a blank line and two more notices follow the success text.
    if (!rightsReset) return ClearText::Succeeded;
    return std::string(ClearText::Succeeded) + "\r\n" + "\r\n" + ClearText::RightsReset + "\r\n" +
           ClearText::SystemAdded;
}

}  // namespace LumoBusiness63
