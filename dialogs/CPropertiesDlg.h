#pragma once
// The Properties dialog (template 255): the seven settings, the folder browser and Apply.
#include <cstdint>
#include <string>

#include "dialogs/CDialog.h"

namespace murello {

class CPropertiesDlg;

// What the dialog needs of its owner (the frame): whether its window still exists, and ApplySettings.
class PropertiesOwner {
  public:
    virtual ~PropertiesOwner() = default;
    virtual bool IsWindow() const = 0;
    virtual void ApplySettings(CPropertiesDlg* dialog) = 0;
};

inline constexpr std::string_view kBrowseTitle = "Choose wallpaper's folder and press OK button";

class CPropertiesDlg : public CDialog {
  public:
    explicit CPropertiesDlg(UiHost* host = nullptr, std::string appName = {});

    void SetOwner(PropertiesOwner* owner) { m_pOwner = owner; }

    int DoModal() override;
    bool OnInitDialog() override;

    // Handlers of the message map.
    void OnSettingChanged();
    void OnBrowseFolder();
    void OnApply();

    // The values, public data: written by the Properties command, read by ApplySettings.
    std::int32_t m_AutoRun = 0;
    std::string m_StartPath;
    std::int32_t m_IncludeSubfolders = 0;
    std::uint32_t m_Minute = 1;
    std::uint32_t m_Hour = 0;
    std::uint32_t m_Seconds = 0;
    std::int32_t m_Layout = -1;

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnNotify(int id, int code) override;

  private:
    PropertiesOwner* m_pOwner = nullptr;
};

}  // namespace murello
