#pragma once

// The object under a point of the page: what the hover tip names and the object commands
// act on.

#include "core/vocab/object_kinds.h"
#include "editing/document/editing_commands.h"

#include <string>

namespace shell {

class CWizardView;

// The element at the point, the nearest object element at or above it (IMG, A or OBJECT;
// the climb ends at BODY) and that element's "quorbis_id" text split into kind and number
// (kind unknown, number 0, when it has none).
struct pointed_object {
    html::element_ptr element;
    html::element_ptr object;
    std::string id_text;
    core::object_id id;
    bool has_id() const { return !id_text.empty(); }
};

// At a point in the page's client coordinates.
pointed_object object_at(const editing::document_pair& pair, html::point at);
// At the point where the view's context menu was last asked for.
pointed_object object_at_point(CWizardView& view);

}
