// The test programs' common headers: the library set plus GoogleTest and GoogleMock.
#pragma once

#include "common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
