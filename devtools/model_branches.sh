#!/bin/sh
# devtools/model_branches.sh [CHECKOUT]
# Production files that branch on a model number: a model variable compared with a model number
# (1 and up), a switch over one, or a case label beside a model (tests, benchmarks, fuzz
# harnesses and test-only code left out).
cd "${1:-.}" && grep -rlE "\b(model|model_no|model_|[a-z_]*_model|[A-Za-z]*ModelNo|RequestedModel|ModelNo)\s*(==|!=|>=|<=|<|>)\s*[1-9]|[1-9][0-9]*\s*(==|!=|>=|<=|<|>)\s*(model|model_no|ModelNo)\b|switch \(([a-z_]+\.)?(model|model_no|ModelNo)\)|case [0-9]+:.*(model|Model)" \
  --include=*.cc --include=*.h codes platform study_files engine plot report screens pk compute launcher data_entry auto batch specified output felktool devtools \
  | grep -v '_test\.' | sort
