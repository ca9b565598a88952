// The unit rules every reader of samples and wavelengths shares.

#include <gtest/gtest.h>

#include "analysis/trace_units.h"

// Stored tenths or whole nanometres, snapped within 20 nm; a value exactly
// between two nominal wavelengths goes to the longer one.
TEST(EngineWavelength, SnapsToTheNearestAndTiesToTheLonger) {
  struct Case {
    unsigned stored;
    float nm;
  } cases[] = {
      {15500, 1550.0f}, {1550, 1550.0f}, {15512, 1550.0f}, {13830, 1383.0f}, {1383, 1383.0f}, {16250, 1625.0f},
      {1625, 1625.0f},  {13050, 1310.0f} /* between 1300 and 1310 */, {16375, 1650.0f} /* 1625 | 1650 */,
      {15900, 1590.0f} /* 35 nm from 1625: as stored */,
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EngineWavelength(c.stored), c.nm) << c.stored;
}
