// Precompiled once for every test executable.
#pragma once

#include "cmake/pch/JucePch.h"

#include <gtest/gtest.h>
