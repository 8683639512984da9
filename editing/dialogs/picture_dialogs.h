#pragma once

// The picture and pull-file dialogs, the link-colour base they share with the e-mail and
// click-to dialogs, and the markup of a link's picture.

#include "editing/dialogs/object_store.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "editing/document/editing_commands.h"
#include "widgets/color_combo.h"
#include "widgets/custom_color_picker.h"

#include <cstdint>
#include <string>

namespace editing {

inline constexpr int IDC_ALT_TEXT = 1004;
inline constexpr int IDC_INCLUDE_ALT = 1125;
inline constexpr int IDC_IMAGE_OUTSIDE = 1084;
inline constexpr int IDC_BORDER = 1009;
inline constexpr int IDC_BORDER_SPIN = 1132;
inline constexpr int IDC_LINK_COLOR = 1189;
inline constexpr int IDC_CUSTOM_COLOR = 1190;
inline constexpr int IDC_IMAGE_LABEL = 1152;
inline constexpr int IDC_COLOR_LABEL = 1195;

// The content of a link: an image tag when there is a link image (its source under
// "quorbis_src_href" when hosted outside, else "src"; "quorbis_id" when the number is not 0;
// "alt" with the text when there is one; "text_body_alt" with the text under the include
// flag; then the extra attributes) followed by the text; the default text when there is
// neither. Attribute values and the text are escaped.
std::string make_link_markup(std::int32_t number, const std::string& link_image, const std::string& link_text,
    const std::string& border, bool include, const std::string& default_text, int object_kind, bool image_outside,
    const std::string& extra_attributes);
// The extra attributes of a link's image: the existing image's non-zero height and width,
// and a style of its own style less its border colour, followed by the border-colour style
// (alone without an image; none when empty). Each attribute begins with a blank.
std::string make_link_image_attributes(const html::element_ptr& existing_image, const std::string& border_color_style);
// A pull link's size: the placeholder "([pullsize name=NAME])" and the file's size as
// "(1.500 Kb)", both only under the show-size flag; no size text for a file whose size
// cannot be read.
void make_pull_size_texts(bool show_size, const std::string& name, const std::string& path, std::string& size_text,
    std::string& placeholder);
// The size as the page keeps it behind a pull link: "<!--with{", the placeholder, "}-->", the
// size text escaped and "<!--replace-->"; empty without a placeholder.
std::string make_pull_size_markup(const std::string& placeholder, const std::string& size_text);

// What the pull-file, e-mail and click-to dialogs share: the link colour (combo 1189 with
// its "Cu&stom Color..." button 1190), the link's alternate text and its picture.
class CColoredLinkPropDlg : public CWizardPropDlg {
public:
    // `outside_box_follows_image`: the hosted-outside box is enabled only while a picture is named.
    CColoredLinkPropDlg(const ObjectDialogContext& context, int template_id, bool outside_box_follows_image = false);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // Empty for "Automatic", else "border-color: " and the colour.
    std::string border_color_style() const;
    // The colour of an existing anchor's inline style; "Automatic" without one.
    void read_link_color(const html::element_ptr& anchor);
    // The anchor's style colour: the colour text, or nothing for "Automatic".
    void set_link_color(const html::element_ptr& anchor) const;

    int color_index = widgets::CColorComboBox::automatic_index;
    std::string color_text;
    std::string alternate_text;
    int include_alternate_text = 1;
    std::string link_image;
    int image_outside = 0;
    std::string border = "0";

protected:
    // The picture of an existing link: its source (its address when image_outside is set)
    // and its border.
    void read_link_image(const html::element_ptr& image);
    // The picture's controls, the colour's and the include box: enabled (the include box
    // shown) only in the HTML message; browsing only for a picture not hosted outside.
    void init_link_image_controls(bool html_message, int border_label);
    // The picture's file, its hosted-outside box, the include box and the border.
    void exchange_link_image(platform::ui::DataExchange& exchange);
    // The alternate text's and the picture's commands; false for any other.
    bool on_link_image_command(int control, int code, bool html_message, unsigned browse_title);
    // Fills the anchor's content with the link markup, then its "text_body_alt" (the default
    // text for a link of neither text nor picture), the object's name and the colour.
    void write_link_content(const html::element_ptr& anchor, const html::element_ptr& existing_image,
        std::int32_t number, int object_kind, const std::string& link_text, const std::string& default_text);

    const ObjectDialogContext& context_;
    widgets::CColorComboBox color_combo_;
    widgets::CCustomColorPicker color_picker_;

private:
    // The border (and the hosted-outside box when it follows) enabled while a picture is named.
    void enable_link_image_border();

    bool outside_box_follows_image_;
};

// "Picture Properties": a picture of the HTML message (an IMG element).
class CPictureDlg final : public CWizardPropDlg {
public:
    static constexpr int IDD = 146;
    static constexpr int IDC_SOURCE = 1006;
    static constexpr int IDC_ALIGN = 1008;
    static constexpr int IDC_HSPACE = 1010;
    static constexpr int IDC_VSPACE = 1011;

    // A new picture.
    explicit CPictureDlg(const ObjectDialogContext& context);
    // An existing picture, read from its element.
    CPictureDlg(const ObjectDialogContext& context, const html::element_ptr& image);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // Records the picture (its number taken on the first write) and writes it into the IMG
    // element, its "src" the record's source (the copy in the working folder, or the address
    // in "quorbis_src_href" when hosted outside); the number, 0 when its file could not be
    // placed (reported, nothing written).
    std::int32_t write_picture_element(const html::element_ptr& image, shell::picture_record& record);

    std::string picture_source;
    std::string alternate_text;
    int alignment_index = 5;
    std::string border = "0";
    std::string horizontal_spacing = "0";
    std::string vertical_spacing = "0";
    int hosted_outside = 0;
    int include_alternate_text = 1;
    std::string alignment_text;
    std::int32_t object_id = 0;

private:
    const ObjectDialogContext& context_;
};

// "Pull File Properties": a file the recipient downloads, linked with a text or a picture.
class CPullFileDlg final : public CColoredLinkPropDlg {
public:
    static constexpr int IDD = 139;
    static constexpr int IDC_SOURCE = 1003;
    static constexpr int IDC_BROWSE = 3;
    static constexpr int IDC_PULL_OUTSIDE = 1085;
    static constexpr int IDC_SHOW_SIZE = 1005;

    CPullFileDlg(const ObjectDialogContext& context, int document_kind);
    // An existing link: the anchor and the image inside it (or none).
    CPullFileDlg(const ObjectDialogContext& context, int document_kind, const html::element_ptr& image,
        const html::element_ptr& anchor);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // The HTML-lite and text messages: the alternate text and "[pull name=TITLE]" of the
    // recorded file; empty when its file could not be placed (reported).
    std::string MakePullReference();
    // The HTML message: records the pull file and fills the anchor; the number, 0 when a
    // file could not be placed (reported, nothing written).
    std::int32_t write_pull_file_element(const html::element_ptr& anchor, const html::element_ptr& existing_image,
        shell::pullfile_record& record);

    std::string pull_source;
    int show_size = 0;
    int pull_outside = 0;
    int document_kind = 0;
    std::int32_t object_id = 0;

private:
    std::optional<shell::pullfile_record> record_pull_file();
};

}
