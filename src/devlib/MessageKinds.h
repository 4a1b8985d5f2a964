#pragma once

// The kinds of a journal message, as every program's message journal numbers them; the
// windowless code that writes into a journal uses them without the journal's grid.
struct TMessageKinds
{
    static constexpr int mkInformation = 0;
    static constexpr int mkWarning = 1;
    static constexpr int mkError = 2;
    static constexpr int mkConfirmation = 4;
};
