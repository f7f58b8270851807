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
# import { a, b } from './name.js'; or import * as name from './name.js';
# (the module's names as one object), and exports are
# "export function", "export async function" or "export const" at the start
# of a line.
#
# The page carries a Content-Security-Policy that lets it run its own inline
# script and style sheet, a worker and images made from its own bytes (blob:)
# and nothing else; the script and style each by the SHA-256 of its text,
# computed here from the page as written, so that any change of a script or
# of the style changes the policy with it. The policy goes in a <meta> right
# after the template's <meta charset="utf-8">.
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
  set(bundled "")
  foreach(file IN LISTS modules)
    get_filename_component(name "${file}" NAME_WE)
    read_checked("${file}" body)
    string(REGEX REPLACE "import {([^}]*)} from '\\./([a-z_]+)\\.js';" "const {\\1} = module_\\2;" body "${body}")
    string(REGEX REPLACE "import \\* as ([A-Za-z]+) from '\\./([a-z_]+)\\.js';" "const \\1 = module_\\2;" body "${body}")
    if(body MATCHES "(^|\n)import ")
      message(FATAL_ERROR "${file}: an import of another form than import { ... } from './name.js'; or import * as name from './name.js';")
    endif()
    # A module runs where it stands, so what it imports must stand before it.
    string(REGEX MATCHALL "= module_[a-z_]+" imported "${body}")
    foreach(import IN LISTS imported)
      string(REPLACE "= module_" "" import "${import}")
      if(NOT import IN_LIST bundled)
        message(FATAL_ERROR "${file} imports ${import}.js, which does not come before it in the list of modules")
      endif()
    endforeach()
    list(APPEND bundled "${name}")
    string(REGEX MATCHALL "\nexport (async function|function|const) [A-Za-z0-9_$]+" exports "${body}")
    set(names "")
    foreach(export IN LISTS exports)
      string(REGEX REPLACE ".* ([A-Za-z0-9_$]+)$" "\\1" exported "${export}")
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

# The base64 of the bytes that a string of hexadecimal digits spells.
function(hex_to_base64 hex out_var)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    # Three bytes at a time become four characters; a last group of one or
    # two bytes becomes two or three, and "=" fills it up to four.
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    string(SUBSTRING "${group}000000" 0 6 padded)
    math(EXPR value "0x${padded}")
    math(EXPR kept "${digits} / 2 + 1")
    set(characters "")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 character)
      string(APPEND characters "${character}")
    endforeach()
    string(SUBSTRING "${characters}" 0 ${kept} characters)
    string(APPEND result "${characters}")
    while(kept LESS 4)
      string(APPEND result "=")
      math(EXPR kept "${kept} + 1")
    endwhile()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# The policy's sources for the page's inline scripts and style sheets:
# 'sha256-...' of the text of each <script> that the browser runs (one with no
# type, or of JavaScript) and of each <style>. The elements are read in order,
# each from the end of the one before, so that nothing inside an element is
# taken for the start of another.
function(inline_hashes page scripts_var styles_var)
  set(scripts "")
  set(styles "")
  set(rest "${page}")
  while(TRUE)
    string(FIND "${rest}" "<script" script_at)
    string(FIND "${rest}" "<style" style_at)
    if(script_at EQUAL -1 AND style_at EQUAL -1)
      break()
    endif()
    if(style_at EQUAL -1 OR (NOT script_at EQUAL -1 AND script_at LESS style_at))
      set(tag script)
      set(at ${script_at})
    else()
      set(tag style)
      set(at ${style_at})
    endif()
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" ">" open_end)
    string(SUBSTRING "${rest}" 0 ${open_end} open_tag)
    math(EXPR body_at "${open_end} + 1")
    string(SUBSTRING "${rest}" ${body_at} -1 rest)
    string(FIND "${rest}" "</${tag}>" close_at)
    if(close_at EQUAL -1)
      message(FATAL_ERROR "${TEMPLATE}: a <${tag}> that does not end")
    endif()
    string(SUBSTRING "${rest}" 0 ${close_at} body)
    string(SUBSTRING "${rest}" ${close_at} -1 rest)
    if(tag STREQUAL "script" AND open_tag MATCHES "type=" AND NOT open_tag MATCHES "type=\"(text/javascript|module)\"")
      continue()
    endif()
    string(SHA256 digest "${body}")
    hex_to_base64("${digest}" digest)
    list(APPEND ${tag}s "'sha256-${digest}'")
  endwhile()
  list(JOIN scripts " " scripts)
  list(JOIN styles " " styles)
  set(${scripts_var} "${scripts}" PARENT_SCOPE)
  set(${styles_var} "${styles}" PARENT_SCOPE)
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

# The program's module is compiled from bytes ('wasm-unsafe-eval') in a worker
# made from a blob: URL; the page loads, connects to and embeds nothing else,
# and its form is never sent anywhere.
inline_hashes("${page}" script_hashes style_hashes)
set(policy "default-src 'none'; script-src ${script_hashes} 'wasm-unsafe-eval'; style-src ${style_hashes}; img-src blob:; worker-src blob:; base-uri 'none'; form-action 'none'")
set(charset "<meta charset=\"utf-8\">")
string(FIND "${page}" "${charset}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no ${charset}, after which the policy goes")
endif()
string(LENGTH "${charset}" charset_length)
math(EXPR after "${at} + ${charset_length}")
string(SUBSTRING "${page}" 0 ${after} head)
string(SUBSTRING "${page}" ${after} -1 tail)
set(page "${head}\n<meta http-equiv=\"Content-Security-Policy\" content=\"${policy}\">${tail}")
file(WRITE "${OUTPUT}" "${page}")
