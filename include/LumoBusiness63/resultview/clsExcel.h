#pragma once

#include <functional>
#include <memory>
#include <string>

namespace LumoBusiness63 {

class Recordset;
namespace Sheet {
class Workbook;
}

//! Writes record sets into a worksheet of an .xlsx workbook: a caption, a title block, the data,
//! blue borders, equal title cells merged, columns fitted, zeros hidden. One object serves one
//! export; a second ExportExcel on the same object writes into the same workbook.
class clsExcel {
  public:
    clsExcel();
    ~clsExcel();
    clsExcel(const clsExcel&) = delete;
    clsExcel& operator=(const clsExcel&) = delete;

    //! Whether the workbook is shown after an export that is not saved (default true).
    bool IsShowExcel() const { return isShowExcel_; }
    void IsShowExcel(bool value) { isShowExcel_ = value; }
    //! Whether the workbook is saved to SaveFileName after the export (default false).
    bool IsSave() const { return isSave_; }
    void IsSave(bool value) { isSave_ = value; }
    const std::string& SaveFileName() const { return saveFileName_; }
    void SaveFileName(const std::string& value) { saveFileName_ = value; }

    //! Writes rsData below a title block starting at row START_ROW of worksheet SheetIndex
    //! (1-based): the field names of rsData when rsTitle is null, otherwise the records of
    //! rsTitle. With ShowTitle, sCaption is the merged title of row 1; it also names the sheet
    //! when CheckSheetName accepts it trimmed. iAddTransRow extra rows below the data get borders
    //! too. Neither record set is moved. Then the workbook is saved (IsSave with a SaveFileName;
    //! a failing save is ignored) or, per IsShowExcel, shown with the desktop's spreadsheet
    //! application. Any other failure shows the error box "程序错误,请重试!" and leaves the
    //! workbook unshown; nothing is thrown.
    void ExportExcel(const std::shared_ptr<Recordset>& rsData,
                     const std::shared_ptr<Recordset>& rsTitle, const std::string& sCaption,
                     int iAddTransRow, int START_ROW, bool ShowTitle, int SheetIndex);

    //! True when the text may name a worksheet: at most 30 characters, none of / ? * [ ].
    static bool CheckSheetName(const std::string& name);

  private:
    void Finish();
    void Show() const;

    bool isShowExcel_ = true;
    bool isSave_ = false;
    std::string saveFileName_;
    std::unique_ptr<Sheet::Workbook> workbook_;  // null until the first export, and after a save
};

//! Opens a written workbook for the operator; false when it could not be opened.
using WorkbookViewer = std::function<bool(const std::string& path)>;
//! Installs the viewer through which clsExcel shows a workbook and returns the previous one; an
//! empty viewer restores the default, which opens the file with the desktop's default
//! application for it.
WorkbookViewer SetWorkbookViewer(WorkbookViewer viewer);

}  // namespace LumoBusiness63
