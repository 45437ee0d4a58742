#include <gtest/gtest.h>
#include "items/catalogue_load.h"
TEST(Catalogue, Shipped) {
    const auto r = load_catalogue(shipped_catalogue_path());
    for (auto& e : r.errors) ADD_FAILURE() << e;
}
