#pragma once
// A network source's address and the user and password it may carry
// ("http://user:p%40ss@host/..."), apart: the address goes to an element's
// "location", the credentials to its "user-id" and "user-pw".
#include <string>

namespace qmd {

struct AddressCredentials {
    std::string Address;   // without the user information
    std::string User;      // percent-decoded; empty when the address names none
    std::string Password;  // percent-decoded
};

// The address as given, with empty credentials, when it names no user or is
// no URI.
AddressCredentials SplitCredentials(const std::string& uri);

}  // namespace qmd
