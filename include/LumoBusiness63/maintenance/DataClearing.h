#pragma once

#include <functional>
#include <string>
#include <vector>

namespace LumoBusiness63 {

namespace ClearText {
inline constexpr const char* Caption = "初始化数据";
inline constexpr const char* Confirm = "确认清除数据吗?";
inline constexpr const char* Succeeded = "初始化成功!";
inline constexpr const char* RightsReset = "用户权限被初始化!";
inline constexpr const char* SystemAdded = "系统己自动添加用户SYSTEM,请重新设置权限!";
inline constexpr const char* Failed = "初始化失败,请重试!";
inline constexpr const char* LoadFailed = "程序错误,请重试!";
}  // namespace ClearText

//! A group of InitTable.
struct ClearGroup {
    int id = 0;
    int parentID = 0;
    int depth = 0;
    std::string caption;
    std::string softExplain;
};

//! A row of InitTableAdd: the table (or marker) to clear for a group, and the condition.
struct ClearTable {
    int id = 0;
    std::string tableName;
    std::string condition;
};

//! The statement that reads the groups.
std::string InitTableSql();

//! True when a group whose SoftExplain is the given scrambled text applies to the edition:
//! unscrambled with ConvertByKey under SoftExplainKey(), cut after the first "***", it holds the
//! edition (case-sensitive). An empty edition takes every group; an empty SoftExplain no group
//! otherwise. Throws LumoError for a character outside ConvertByKey's table.
bool AppliesToEdition(const std::string& softExplain, const std::string& softType);

//! Removes the groups that do not apply to the edition, keeping the order.
void FilterSoftType(std::vector<ClearGroup>& groups, const std::string& softType);

//! A node of the tree: its group and the index of its parent node (-1 for a root).
struct ClearNode {
    ClearGroup group;
    int parent = -1;
    std::string Key() const { return std::to_string(group.id) + "_"; }
};

//! Adds the groups as tree nodes in their order: depth 1 is a root, any other group a child of
//! the node keyed by its ParentID. A group whose parent is not yet in the tree ends the building
//! with an error " --> InitClearNode(ParentID:p, ID:i)"; the nodes added so far stay in nodes.
void BuildClearTree(const std::vector<ClearGroup>& groups, std::vector<ClearNode>& nodes);

//! The data of the initialisation window and the clearing itself, on the session connection.
class DataClearing {
  public:
    struct View {
        std::function<void(int index, const std::string& caption)>
            nodeStarted;  //!< a ticked node's turn
        std::function<void(int value)>
            progress;  //!< the bar's value: a ticked node's number, from 1
        std::function<void()> repaint;
        std::function<void(int milliseconds)> wait;  //!< the pauses around the size columns
    };

    //! Reads InitTable (visible groups, filtered by the session's edition) and InitTableAdd.
    //! Failures leave with " --> InitClearNode".
    void Load();
    const std::vector<ClearGroup>& Groups() const { return groups_; }
    const std::vector<ClearTable>& Tables() const { return tables_; }

    //! Clears the ticked nodes (ticked[i] for nodes[i]) in one transaction of the session
    //! connection; a failure rolls everything back and reaches the caller. Returns true when the
    //! users and rights were reset.
    bool Clear(const std::vector<ClearNode>& nodes, const std::vector<bool>& ticked,
               const View& view = {});

  private:
    void ClearGroupTables(int groupID, bool& rightsReset, bool& dictSize);

    std::vector<ClearGroup> groups_;
    std::vector<ClearTable> tables_;
};

//! Drops every user table named prefix + "#" + anything. Failures leave with
//! " --> ClearDynamicTable".
void ClearDynamicTable(const std::string& prefix);
//! Empties the eight rights tables, then AddRight. Failures leave with " --> ClearRight".
void ClearRight();
//! Recreates group 001 and the administrator SYSTEM (empty password, every right on every
//! visible module not starting with "_", all brands, warehouses and customers). Failures leave
//! with " --> AddRight".
void AddRight();

//! The success message: with the rights reset, the lines about SYSTEM.
std::string ClearSucceededText(bool rightsReset);

}  // namespace LumoBusiness63
