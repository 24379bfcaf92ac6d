// The language packages behind the category services: fills the package
// slots of the category folders' language-services table, so that a
// category file's stemming expansion draws its forms from a package. A
// program that compiles category files calls it once before.
#pragma once

void install_language_pkg_services();
