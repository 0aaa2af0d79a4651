// How the page's module meets the page: the functions it exports to the
// page's script and those it imports from it.
#pragma once

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))
#define PAGE_IMPORT(name) __attribute__((import_module("page"), import_name(name)))
