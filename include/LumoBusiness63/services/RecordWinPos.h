#pragma once

#include <string>

namespace LumoBusiness63 {

//! What RecordWinPos needs of a window; the windows implement it. Positions and sizes are in
//! twips; the state is 0 normal, 1 minimised, 2 maximised.
class WindowPlacement {
  public:
    virtual ~WindowPlacement() = default;
    virtual std::string Caption() const = 0;
    virtual long Left() const = 0;
    virtual long Top() const = 0;
    virtual long Width() const = 0;
    virtual long Height() const = 0;
    virtual int State() const = 0;
    virtual bool Minimised() const = 0;
    virtual void SetLeft(long twips) = 0;
    virtual void SetTop(long twips) = 0;
    virtual void SetWidth(long twips) = 0;
    virtual void SetHeight(long twips) = 0;
    virtual void SetState(int state) = 0;
};

//! Stores a window's place in section "WindowLocation" of AppPath + FileName under the first
//! word of its caption, as "left|top|width|height|state" ("1200|900|8000|6000|0").
//! Set AppPath, FileName and the window, then Load when it opens and Save when it closes.
class RecordWinPos {
  public:
    RecordWinPos();

    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    void SetAppPath(std::string appPath) { appPath_ = std::move(appPath); }
    //! The window; not owned, it must outlive Load and Save.
    void SetForm(WindowPlacement* form) { form_ = form; }

    //! Applies the stored record: a record ending in 1 or 2 sets only that state; otherwise each
    //! of left, top, width, height that a "|" follows. Failures are ignored field by field.
    void Load() noexcept;
    //! Stores the window's record unless it is minimised. Failures are ignored.
    void Save() noexcept;

    //! The key of a caption: its text before the first blank.
    static std::string KeyOf(const std::string& caption);

  private:
    std::string fileName_ = "Corvane.Ini";
    std::string appPath_;
    WindowPlacement* form_ = nullptr;
};

}  // namespace LumoBusiness63
