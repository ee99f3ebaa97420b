/*
 * Throws _com_error for known and unknown codes and checks that the handler gets back the same
 * code and the matching message.
 */
#include "platform/com/Comdef.h"

#include <gtest/gtest.h>

TEST(ComError, CarriesItsCodeAndTheSystemsTextOrAnUnknownCodeInHex)
{
    struct Case {
        HRESULT hr;
        const char* text;
    };
    // Unknown codes are padded to eight digits, so 7 prints as 0x00000007.
    const Case cases[] = {
        {E_FAIL, "Unspecified error"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {static_cast<HRESULT>(0x80040200), "Unknown error 0x80040200"},
        {static_cast<HRESULT>(0x00000007), "Unknown error 0x00000007"},
    };
    for (const Case& c : cases) {
        try {
            throw _com_error(c.hr);
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), c.hr);
            EXPECT_EQ(e.ErrorMessage(), c.text);
        }
    }
}
