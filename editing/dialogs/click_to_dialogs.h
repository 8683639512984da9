#pragma once

// The click-to link and hyperlink dialog, and the click-to-talk form and button dialogs.

#include "editing/dialogs/picture_dialogs.h"
#include "editing/document/click_to_markers.h"

#include <string>

namespace editing {

// "Click-To Properties": a click-to link (object kind 3, its target recorded as a page of
// the message) or, under the caption 20021, a hyperlink (kind 4) with its bookmark list.
class CClickToPropDlg final : public CColoredLinkPropDlg {
public:
    static constexpr int IDD = 140;
    static constexpr int IDC_DESTINATION = 1007;
    static constexpr int IDC_TYPE = 1026;
    static constexpr int IDC_BOOKMARK = 1160;
    static constexpr int IDC_BOOKMARK_LABEL = 1179;
    static constexpr unsigned IDS_HYPERLINK_CAPTION = 20021;

    // A new link of the object kind; an empty caption keeps the template's.
    CClickToPropDlg(const ObjectDialogContext& context, int message_kind, std::string caption, int object_kind,
        const document_pair& pair);
    // An existing link: the anchor and the image inside it (or none).
    CClickToPropDlg(const ObjectDialogContext& context, const html::element_ptr& anchor, const html::element_ptr& image,
        int message_kind, const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    int help_context() const override { return object_kind == 4 ? 195 : 170; }

    // Records the link (a click-to's page and picture, a hyperlink's picture) and fills the
    // anchor; the number, 0 when a file could not be placed (reported, nothing written).
    // A hyperlink's picture comes back as the record's picture.
    std::int32_t write_click_to_element(const html::element_ptr& anchor, const html::element_ptr& existing_image,
        shell::clickto_record& record);
    // The HTML-lite and text messages: the alternate text, a blank and the click-to's
    // "[pull name=TITLE]" or the hyperlink's destination; empty when the page could not be
    // placed (reported).
    std::string MakeTargetReference();

    std::string destination;
    int object_kind = 3;
    int message_kind = 0;
    std::string caption;
    std::int32_t object_id = 0;

private:
    void enable_ok();
    void show_type_of_destination();
    std::optional<shell::clickto_record> record_click_to();

    document_pair pair_;
};

inline constexpr unsigned IDS_FIELD_REQUIRED = 33104;
inline constexpr unsigned IDS_FIELD_NOT_CARRIED = 33108;
inline constexpr unsigned IDS_C2T_TEMPLATE = 33107;

// "Click To Talk Properties" of a form: the call centre and service required, the values
// refused that the marker cannot carry.
class CC2TFormPropDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 355;

    CC2TFormPropDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    // The form's settings, and the dialog's taken from them.
    c2t_form_settings settings() const;
    void set_settings(const c2t_form_settings& settings);

    std::string center;
    std::string service;
    std::string template_name; // the marker's name
    std::string offer;
    int generate_url = 0;     // the marker's force-URL flag
};

// "Click To Talk Properties" of a button: centre, service and call mode.
class CC2TButtonPropDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 356;

    CC2TButtonPropDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    std::string center;
    std::string service;
    int call_mode = 0;
};

}
