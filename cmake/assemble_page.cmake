# Assembles the page into one self-contained index.html, which a browser opens
# from the disk as well as from a server: a page from the disk can load no
# module, worker or fetch from files, so everything it needs is put inside it.
#
#   TEMPLATE        the page's HTML, with the places @FSM_...@ to fill
#   STYLE           its style sheet
#   PAGE_MODULES    the page's JavaScript modules, each after those it imports
#   WORKER_MODULES  the modules of the run's worker, likewise
#   PROGRAM_JS      the module's factory that Emscripten wrote (createFsmExplain)
#   PROGRAM_WASM    the module's binary, embedded in hexadecimal
#   EXAMPLES        NAME=FILE pairs: input.txt files one click away
#   OUTPUT          the page to write
# Lists are separated by "|".
#
# Each module becomes a function that returns what it exports, and each import
# takes the names from what its module returned, so the modules stay plain ES
# modules in the sources. They follow one form: imports read
# import { a, b } from './name.js'; on one line, and exports are
# "export function", "export async function" or "export const" at the start
# of a line.
cmake_minimum_required(VERSION 3.21)

function(read_checked file out_var)
  file(READ "${file}" text)
  # Inside a script element these would end it early or change how it is read.
  string(TOLOWER "${text}" lower)
  foreach(forbidden "</script" "<!--" "<script")
    string(FIND "${lower}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} holds \"${forbidden}\", which cannot stand inside a script element")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(bundle out_var modules)
  string(REPLACE "|" ";" modules "${modules}")
  set(result "")
  foreach(file IN LISTS modules)
    get_filename_component(name "${file}" NAME_WE)
    read_checked("${file}" body)
    string(REGEX REPLACE "import {([^}]*)} from '\\./([a-z_]+)\\.js';" "const {\\1} = module_\\2;" body "${body}")
    if(body MATCHES "(^|\n)import ")
      message(FATAL_ERROR "${file}: an import of another form than import { ... } from './name.js';")
    endif()
    string(REGEX MATCHALL "\nexport (async function|function|const) [A-Za-z0-9_]+" exports "${body}")
    set(names "")
    foreach(export IN LISTS exports)
      string(REGEX REPLACE ".* ([A-Za-z0-9_]+)$" "\\1" exported "${export}")
      list(APPEND names "${exported}")
    endforeach()
    string(REPLACE "\nexport " "\n" body "${body}")
    if(body MATCHES "\nexport")
      message(FATAL_ERROR "${file}: an export of another form than at the start of a line")
    endif()
    list(JOIN names ", " names)
    string(APPEND result "const module_${name} = (() => {\n'use strict';\n${body}return { ${names} };\n})();\n")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" page)
read_checked("${STYLE}" style)
bundle(page_script "${PAGE_MODULES}")
bundle(worker_script "${WORKER_MODULES}")
read_checked("${PROGRAM_JS}" program_js)
file(READ "${PROGRAM_WASM}" wasm HEX)

string(REPLACE "|" ";" examples "${EXAMPLES}")
set(examples_json "")
foreach(example IN LISTS examples)
  string(REGEX REPLACE "=.*" "" name "${example}")
  string(REGEX REPLACE "^[^=]*=" "" file "${example}")
  file(READ "${file}" bytes HEX)
  if(examples_json)
    string(APPEND examples_json ",\n")
  endif()
  string(APPEND examples_json "  \"${name}\": \"${bytes}\"")
endforeach()

foreach(place FSM_STYLE FSM_EXAMPLES FSM_WASM FSM_WORKER_SCRIPT FSM_PAGE_SCRIPT)
  string(FIND "${page}" "@${place}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no place @${place}@")
  endif()
endforeach()
string(REPLACE "@FSM_STYLE@" "${style}" page "${page}")
string(REPLACE "@FSM_EXAMPLES@" "{\n${examples_json}\n}" page "${page}")
string(REPLACE "@FSM_WASM@" "${wasm}" page "${page}")
string(REPLACE "@FSM_WORKER_SCRIPT@" "${program_js}\n${worker_script}" page "${page}")
string(REPLACE "@FSM_PAGE_SCRIPT@" "${page_script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
