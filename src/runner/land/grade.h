#pragma once
// The runner's level enumerations and the obstacle material. Their numbers are stored in the
// preference store and in scene files, so they never change.

enum class GradeOneLife { FIRST = 0, SECOND = 1, THREE = 2, FOUR = 3 };
enum class GradeFishermen { FIRST = 0, SECOND = 1, THREE = 2, FOUR = 3 };
enum class GradeIronMine { FIRST = 0, SECOND = 1, THREE = 2, FOUR = 3 };
enum class GradeMeetTheRainbow { FIRST = 0, SECOND = 1, THREE = 2, FOUR = 3 };
enum class GradeButterfly { FIRST = 0, SECOND = 1, THREE = 2 };

// What an obstacle is made of; picks its break effect.
enum class Granule { STONE = 0, TREE = 1, WALL = 2 };
