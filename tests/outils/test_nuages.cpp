// The cloud readers on the bytes they are given.
#include "lecture.h"

#include <gtest/gtest.h>
