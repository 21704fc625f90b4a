#pragma once
// A network source's address and the user and password it may carry
// ("http://user:p%40ss@host/..."), apart: the address goes to an element's
// "location", the credentials to its "user-id" and "user-pw".
#include <string>

#include <glib-object.h>

namespace qmd {

struct AddressCredentials {
    std::string Address;   // without the user information
    std::string User;      // percent-decoded; empty when the address names none
    std::string Password;  // percent-decoded
};

// The address as given, with empty credentials, when it names no user or is
// no URI.
AddressCredentials SplitCredentials(const std::string& uri);

// Sets "user-id" and "user-pw" on a source element that has them (ours,
// souphttpsrc, rtspsrc) when the credentials name a user.
void SetCredentialProperties(GObject* element, const AddressCredentials& credentials);

}  // namespace qmd
