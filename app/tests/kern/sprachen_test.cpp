/*
 * Checks that locale names become language tags, without duplicates, in first-seen order; C, POSIX
 * and empty names vanish.
 */
#include "plattform/sprachen.hpp"

#include <gtest/gtest.h>

using namespace quorva::plattform;

TEST(Sprachen, LocaleNamenWerdenTags) {
  const std::vector<std::string> namen{"fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr", "pt_BR@euro", "C", "POSIX", ""};
  EXPECT_EQ(sprachtags(namen), (std::vector<std::string>{"fr-CA", "fr", "pt-BR"}));
}
