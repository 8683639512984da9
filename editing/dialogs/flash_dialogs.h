#pragma once

// The Flash movie's property sheet: the movie and player options, and the object element's
// own attributes. It builds the object's markup (its params, the alternative HTML and an
// EMBED element for browsers with the plug-in) and records the movie as a Flash-file
// object of the message.

#include "editing/dialogs/object_store.h"
#include "editing/document/editing_commands.h"
#include "platform/ui/dialog.h"
#include "widgets/color_combo.h"
#include "widgets/custom_color_picker.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace editing {

class element_name_counter;

inline constexpr unsigned IDS_FLASH_CAPTION = 1160;
inline constexpr unsigned IDS_FLASH_NAME_NOT_VALID = 1161;
inline constexpr unsigned IDS_FLASH_NAME_NOT_UNIQUE = 1162;
inline constexpr unsigned IDS_FLASH_NO_MOVIE = 1163;
inline constexpr unsigned IDS_FLASH_ADDRESS_NOT_OUTSIDE = 1165;
inline constexpr unsigned IDS_FLASH_INSERTED = 1168;

inline constexpr std::array<std::string_view, 4> flash_qualities {"Low", "AutoLow", "AutoHigh", "High"};
inline constexpr std::array<std::string_view, 3> flash_scales {"ShowAll", "NoBorder", "ExactFit"};
inline constexpr std::array<std::string_view, 3> flash_window_modes {"Window", "Opaque", "Transparent"};
// The SAlign values of the align list "Default", "Left", "Right", "Top", "Bottom".
inline constexpr std::array<std::string_view, 5> flash_align_values {"", "LT", "TR", "T", "TB"};
inline constexpr std::array<std::string_view, 11> flash_object_alignments {
    "Default", "Left", "Right", "Top", "Texttop", "Middle", "Absmiddle", "Baseline", "Bottom", "Absbottom", "Center"};

// What follows a movie that travels with the message, in the Movie param and EMBED's SRC.
inline constexpr std::string_view flash_download_suffix = "?download=yes&cpw=FP";

// The Flash page's values as the params carry them.
struct flash_settings {
    std::string movie;
    std::string base;
    int play = 1;
    int device_font = 0;
    int embed_movie = 0;
    int loop = 1;
    int show_menu = 1;
    int quality = 3;
    int scale = 0;
    int window_mode = 0;
    int align = 0;
    std::string background; // "#RRGGBB" or a colour name; empty for none

    bool operator==(const flash_settings&) const = default;
};

// The params of an object's inner HTML, read tag by tag; a param it lacks keeps its
// default, and one trailing download suffix comes off the movie.
flash_settings read_flash_params(std::string_view inner_html);
// The params in their order; `movie` as written (the recorded source with its suffix).
std::string build_flash_params(const flash_settings& settings, const std::string& movie);

// Why a name cannot be an object's: 0 when it can; 1161 for a name that is not a script
// name (ASCII letter or "_", then letters, digits or "_"); 1162 for one another OBJECT of
// the document has. Leading white space comes off the name first; its old name passes.
unsigned flash_name_problem(std::string& name, std::string_view old_name, const document_pair& pair);

// A width or height read from the object's style: a trailing "px" (any case) comes off;
// any other value stays whole.
std::string flash_size_from_style(std::string_view value);

class CFlashPropPage final : public platform::ui::PropertyPage {
public:
    static constexpr int IDD = 252;

    explicit CFlashPropPage(const ObjectDialogContext& context);
    CFlashPropPage(const ObjectDialogContext& context, const html::element_ptr& object);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    // An empty movie (1163), and one given by an Internet address that is not hosted
    // outside (1165), are told and keep the page.
    bool OnKillActive() override;
    // Over the movie while Browse is disabled: string 1172.
    std::optional<std::string> OnToolTipNeedText(int control) override;
    int help_context() const override { return 1; }

    // The params; with `record` the movie is recorded first (a new number when the page has
    // none) and written as the record's source, with the download suffix unless it stays
    // outside. `movie_written` gets the movie as written. False when the movie could not be
    // recorded (reported).
    bool BuildParams(bool record, std::string& params, std::string& movie_written);

    flash_settings settings;
    int hosted_outside = 0;
    int background_index = widgets::CColorComboBox::automatic_index;
    std::int32_t object_id = 0;

private:
    const ObjectDialogContext& context_;
    widgets::CColorComboBox color_combo_;
    widgets::CCustomColorPicker color_picker_;
};

class CObjectTagPage final : public platform::ui::PropertyPage {
public:
    static constexpr int IDD = 254;

    CObjectTagPage(const ObjectDialogContext& context, element_name_counter& names, const document_pair& pair);
    CObjectTagPage(const ObjectDialogContext& context, const html::element_ptr& object, const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    // The exchange, then the name check.
    bool OnKillActive() override;
    int help_context() const override { return 1; }

    // The object's own attributes: id, align, hspace, vspace, codebase and the size as style.
    std::string BuildTagAttributes() const;

    std::string name;
    std::string old_name;
    std::string height = "240";
    std::string width = "240";
    std::string hspace;
    std::string vspace;
    std::string code_source;
    std::string alternative_html;
    int alignment = 0;

private:
    document_pair pair_;
};

// "Macromedia Flash File Properties": the Flash page first, then the Object Tag page; no Apply.
class CFlashPropSheet final : public platform::ui::PropertySheet {
public:
    CFlashPropSheet(const ObjectDialogContext& context, element_name_counter& names, const document_pair& pair);
    CFlashPropSheet(const ObjectDialogContext& context, const html::element_ptr& object, const document_pair& pair);

    // The object's markup; with `record` the movie is recorded and the object named after
    // it. Empty when the movie could not be recorded (reported).
    std::string BuildObjectMarkup(bool record);
    // The element replaced by the object's markup; false (nothing changed) when it could not
    // be built.
    bool ReplaceObjectElement(const html::element_ptr& object);

    CFlashPropPage flash_page;
    CObjectTagPage tag_page;

private:
    const ObjectDialogContext& context_;
};

}
