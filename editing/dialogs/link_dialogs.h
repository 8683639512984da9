#pragma once

// The e-mail, send-to-a-friend, redirection-link and bookmark dialogs of the message views.

#include "editing/dialogs/picture_dialogs.h"

#include <string>

namespace editing {

// "Mail-To Properties": a "mailto:" link with its subject.
class CEmailLink final : public CColoredLinkPropDlg {
public:
    static constexpr int IDD = 154;
    static constexpr int IDC_ADDRESS = 1007;
    static constexpr int IDC_SUBJECT = 1087;

    CEmailLink(const ObjectDialogContext& context, int document_kind);
    CEmailLink(const ObjectDialogContext& context, int document_kind, const html::element_ptr& image,
        const html::element_ptr& anchor);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // Fills the anchor (its picture recorded); the number, 0 when the picture could not be
    // placed (reported, nothing written).
    std::int32_t write_email_link_element(const html::element_ptr& anchor, const html::element_ptr& existing_image,
        shell::picture_record& record);
    // The HTML-lite and text messages: the alternate text, a blank and the "mailto:" target.
    std::string GetHref() const;

    std::string address; // after OK with its subject and the link's other parameters
    std::string subject;
    std::int32_t object_id = 0;
    int document_kind = 0;

private:
    std::string target() const;

    // The parameters of the link other than its subject, kept as they were.
    std::string other_parameters_;
};

// "Forward to a Friend Properties": a link to the marker "(qb_sendafriend)".
class CSendFriendPropsDlg final : public CWizardPropDlg {
public:
    static constexpr int IDD = 273;
    static constexpr int IDC_FRIEND_TEXT = 1201;

    CSendFriendPropsDlg(const ObjectDialogContext& context, int document_kind);
    CSendFriendPropsDlg(const ObjectDialogContext& context, int document_kind, const html::element_ptr& image,
        const html::element_ptr& anchor);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    std::int32_t write_send_friend_element(const html::element_ptr& anchor, const html::element_ptr& existing_image,
        shell::picture_record& record);
    // The alternate text, a blank and "(qb_sendafriend)"; the marker alone without a text.
    std::string GetMarkedText() const;

    std::string alternate_text;
    std::string link_image;
    int image_outside = 0;
    std::int32_t object_id = 0;
    int document_kind = 0;

private:
    const ObjectDialogContext& context_;
};

// "Redirection Link Properties": the text of a link to the form's redirector.
class CRedirectLinkPropsDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 244;

    CRedirectLinkPropsDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);
    CRedirectLinkPropsDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host,
        const html::element_ptr& anchor);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    // The anchor's text becomes the dialog's; nothing without an anchor.
    void WriteLinkText(const html::element_ptr& anchor) const;

    std::string link_text;
};

// "Bookmark": a new named anchor at the caret, or an existing one found with "&Goto" and
// then replaced or, with "&Clear" (1176), deleted.
class CBookmarkDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 256;
    static constexpr int IDC_LIST = 1109;
    static constexpr int IDC_NAME = 1175;
    static constexpr int IDC_CLEAR = 1176;
    static constexpr int IDC_GOTO = 1177;

    CBookmarkDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host, const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    std::string GetAnchorHtml() const;

    std::string name;
    // The anchor chosen with "&Goto" or a double click; none before.
    html::element_ptr chosen;

private:
    void go_to_selected();

    document_pair pair_;
};

}
