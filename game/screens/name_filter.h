#pragma once

// The name entry's word filter: a three-character name (letters of the name
// entry's alphabet, its four punctuation marks or blanks) is refused when it
// is one of the listed words of the cabinet's region or holds a refused pair.

// 1 when the name may be stored, 0 when it is refused. The list follows the
// region setting: list A outside Japan, list B in Japan; the pair test runs
// only when the list passes.
int NameFilterCheck(const char name[3]);
// 0 when the name equals an entry of the list in all three characters, else 1.
int NameFilterListA(const char name[3]);
int NameFilterListB(const char name[3]);
// 0 when a refused pair stands at the start, at the end, or split by one
// punctuation mark or blank; else 1.
int NameFilterPairs(const char name[3]);
