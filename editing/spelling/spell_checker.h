#pragma once

// The speller interface the Check Spelling command drives: one checker per command.

#include "editing/document/editing_commands.h"

namespace editing {

class CSpellChecker {
public:
    virtual ~CSpellChecker() = default;
    // Checks the whole page, asking the user about each questioned word.
    virtual void Check(const document_pair& pair) = 0;
    // Whether the engine can check (its dictionary is there); a checker that is not ready
    // has said why.
    virtual bool IsReady() = 0;
};

}
